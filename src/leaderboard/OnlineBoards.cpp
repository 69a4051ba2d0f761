/*
 * Keeps this device's registration with a board server and makes the calls that depend on it. The
 * constructor loads the stored account for the address; signIn reuses it or registers and saves a
 * new one, report signs in first, and view reads without signing in. These share account_, and
 * nothing here locks it, so calls must not overlap. Server failures come back in the result's
 * error and message, which lets the caller fall back to other boards.
 */
#include "OnlineBoards.h"

#include <random>

#include "Files.h"
#include "JsonLimits.h"
#include "Log.h"

namespace brunthe {

namespace {

using nlohmann::json;

// Ids and tokens travel in paths and headers: plain printable ASCII, no spaces.
bool plainText(const std::string& s, std::size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    // Codes 0x21 to 0x7E pass, so a space, a line break that would split a header and the bytes of
    // non-ASCII characters are refused.
    for (unsigned char ch : s)
        if (ch <= 0x20 || ch >= 0x7F) return false;
    return true;
}

// The limit is in bytes: 96 hold 32 Chinese characters of three bytes each in UTF-8.
bool validName(const std::string& s) { return !s.empty() && s.size() <= 96; }

json parseFile(const std::string& text) {
    json j = parseJsonWithin(text, OnlineBoards::kMaxFileBytes, OnlineBoards::kMaxFileDepth);
    return j.is_object() ? j : json::object();
}

}  // namespace

OnlineBoards::OnlineBoards(std::string address, std::string accountFile, double timeoutSeconds)
    : address_(std::move(address)), file_(std::move(accountFile)), client_(address_, timeoutSeconds) {
    load();
}

std::string OnlineBoards::defaultAccountFile() { return Files::join(Files::dataFolder(), "boards-account.json"); }

const char* OnlineBoards::offlineNotice() { return "Online boards unreachable: showing this device's boards"; }

bool OnlineBoards::readAccount(const std::string& text, const std::string& address, BoardAccount& out) {
    json j = parseJsonWithin(text, kMaxFileBytes, kMaxFileDepth);
    if (!j.is_object()) return false;
    auto accounts = j.find("accounts");
    if (accounts == j.end() || !accounts->is_object()) return false;
    auto a = accounts->find(address);
    if (a == accounts->end() || !a->is_object()) return false;
    auto text_of = [&](const char* key, std::string& into) {
        auto it = a->find(key);
        if (it == a->end() || !it->is_string()) return false;
        into = it->get<std::string>();
        return true;
    };
    // Filled aside and moved to out at the end, so a half-valid entry leaves the caller's account
    // untouched.
    BoardAccount acc;
    if (!text_of("player", acc.player) || !text_of("token", acc.token) || !text_of("name", acc.name)) return false;
    if (!plainText(acc.player, 64) || !plainText(acc.token, 256) || !validName(acc.name)) return false;
    out = std::move(acc);
    return true;
}

bool OnlineBoards::load() {
    auto text = Files::readText(file_);
    if (!text) return false;
    if (readAccount(*text, address_, account_)) return true;
    // A JSON object without a usable entry for this address passes silently, as that is the normal
    // state before registering there.
    if (!parseJsonWithin(*text, kMaxFileBytes, kMaxFileDepth).is_object())
        Log::warning("boards: " + file_ + " is not an account file; this device registers again");
    return false;
}

// The registrations of the other addresses stay in the file beside this one.
bool OnlineBoards::keep() {
    auto text = Files::readText(file_);
    json j = text ? parseFile(*text) : json::object();
    if (!j.contains("accounts") || !j["accounts"].is_object()) j["accounts"] = json::object();
    json& accounts = j["accounts"];
    accounts[address_] = {{"player", account_.player}, {"token", account_.token}, {"name", account_.name}};
    while (accounts.size() > kMaxAccounts) {
        // Makes room by dropping the first key in sorted order, not the oldest entry, and steps
        // over the address just saved.
        auto other = accounts.begin();
        if (other.key() == address_) ++other;
        accounts.erase(other);
    }
    // Stored beside the accounts, so playerName() finds it for an address that has no entry yet.
    j["name"] = account_.name;
    if (!Files::writePrivateText(file_, j.dump(2) + "\n")) {
        Log::error("boards: cannot keep the registration in " + file_);
        return false;
    }
    return true;
}

// The name this device shows on every server: kept in the file, else the
// device's, else made once.
std::string OnlineBoards::playerName() const {
    if (!account_.name.empty()) return account_.name;
    auto text = Files::readText(file_);
    if (text) {
        json j = parseFile(*text);
        auto it = j.find("name");
        if (it != j.end() && it->is_string() && validName(it->get<std::string>())) return it->get<std::string>();
    }
    if (validName(deviceName_)) return deviceName_;
    // A name made here is not stored yet; signIn keeps it once the server has accepted it.
    std::random_device rd;
    return "Player " + std::to_string(1000 + rd() % 9000);
}

BoardResult<BoardAccount> OnlineBoards::signIn() {
    BoardResult<BoardAccount> r;
    if (signedIn()) {
        r.value = account_;
        return r;
    }
    std::string name = playerName();
    auto reg = client_.registerPlayer(name);
    r.error = reg.error;
    r.status = reg.status;
    r.retryAfter = reg.retryAfter;
    r.message = reg.message;
    if (!reg.ok()) {
        Log::warning(std::string("boards: sign-in at ") + address_ + " failed: " + boardErrorName(reg.error) + " (" +
                     reg.message + ")");
        return r;
    }
    // Checked before account_ changes, so an unusable reply leaves the account as it was and is
    // not written to the file.
    if (!plainText(reg.value.player, 64) || !plainText(reg.value.token, 256)) {
        r.error = BoardError::BadReply;
        r.message = "the server's player or token is not plain text";
        return r;
    }
    account_ = {reg.value.player, reg.value.token, name};
    // A failed write does not fail the sign-in: the account serves this run, but a later start may
    // have to register again.
    keep();
    Log::info("boards: signed in at " + address_ + " as " + account_.player);
    r.value = account_;
    return r;
}

BoardResult<BoardSubmit> OnlineBoards::report(const std::string& board, std::int64_t score) {
    BoardResult<BoardSubmit> r;
    auto in = signIn();
    if (!in.ok()) {
        r.error = in.error;
        r.status = in.status;
        r.retryAfter = in.retryAfter;
        r.message = in.message;
        return r;
    }
    r = client_.submit(board, account_.token, score);
    if (r.error == BoardError::Unauthorized) {
        Log::warning("boards: " + address_ + " no longer knows this player; registering again");
        // Emptying player and token makes signIn register instead of reusing the refused account;
        // the name stays. The submit is repeated once, and if registering fails, r still holds the
        // first Unauthorized answer.
        account_ = {{}, {}, account_.name};
        if (signIn().ok()) r = client_.submit(board, account_.token, score);
    }
    if (r.ok())
        Log::info("boards: reported " + std::to_string(score) + " to " + board + ": rank " +
                  std::to_string(r.value.rank) + ", best " + std::to_string(r.value.best));
    else
        Log::warning("boards: reporting to " + board + " failed: " + boardErrorName(r.error) + " (" + r.message + ")");
    return r;
}

// Anything short of a whole answer (no server, a refused or broken reply) shows
// the embedded boards: the screen never shows half a board.
BoardView OnlineBoards::view(const std::string& board, int n, int k) {
    BoardView v;
    auto top = client_.top(board, n);
    if (!top.ok()) {
        v.error = top.error;
        v.message = top.message;
        return v;
    }
    if (signedIn()) {
        // NotFound from this call is no failure: the player has no row on this board, so ranked
        // stays false and the top rows are still shown.
        auto own = client_.around(board, account_.player, k);
        if (own.ok()) {
            v.ranked = true;
            v.own = std::move(own.value);
        } else if (own.error != BoardError::NotFound) {
            v.error = own.error;
            v.message = own.message;
            return v;
        }
    }
    v.online = true;
    v.top = std::move(top.value);
    return v;
}

}  // namespace brunthe
