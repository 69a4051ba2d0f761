// The board server's settings file and the texts of a request, read and checked
// before anything reaches Redis.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BoardRequests.h"
#include "BoardSettings.h"
#include "HttpReader.h"
#include "RoomRequests.h"
#include "Secrets.h"

using namespace boards;

namespace {

// Uses one BoardSettings for several files in a row, so what an earlier file set must not leak
// into the next parse. Keys a file leaves out take their defaults, while a "boards" list replaces
// the built-in boards as a whole.
TEST(BoardSettings, AFileSetsTheBoardsAndLimitsOrSaysWhatIsWrong) {
    BoardSettings s;
    std::string error;
    ASSERT_TRUE(BoardSettings::parse(R"({"boards": [{"id": "stars", "max": 300}], "writesPerMinute": 6})", "s.json",
                                     s, error))
        << error;
    ASSERT_EQ(s.boards.size(), 1u);
    EXPECT_EQ(s.boards[0].max, 300);
    EXPECT_EQ(s.writesPerMinute, 6);
    EXPECT_EQ(s.retryAfterSeconds, BoardSettings::defaults().retryAfterSeconds);
    EXPECT_EQ(s.find("brunthe_totalstars"), nullptr) << "the file's list replaces the built-in one";
    // Zero is a valid relay delay, while the idle and ping times are set here to small values of a
    // second or two.
    ASSERT_TRUE(BoardSettings::parse(R"({"relayDelayMs": 0, "roomIdleSeconds": 2, "roomPingSeconds": 1})", "s.json",
                                     s, error))
        << error;
    EXPECT_EQ(s.relayDelayMs, 0);
    EXPECT_EQ(s.roomIdleSeconds, 2);
    EXPECT_EQ(s.roomPingSeconds, 1);
    // The first file left only "stars" in s, so finding both built-in boards here shows that parse
    // starts from the defaults and not from what s held.
    ASSERT_TRUE(BoardSettings::parse("{}", "s.json", s, error));
    EXPECT_NE(s.find("brunthe_totalstars"), nullptr);
    EXPECT_NE(s.find("brunthe_best_kills"), nullptr);

    // Each text is paired with a fragment its error must contain. A missing or fractional max
    // names the key, while one out of range names the board. 18446744073709551615 is 2^64-1, and
    // 9007199254740993 is 2^53+1, the first whole number a double can't hold exactly, so neither
    // may slip through by wrapping or rounding.
    const std::pair<const char*, const char*> refused[] = {
        {"[]", "not a JSON object"},
        {R"({"boards": []})", "\"boards\""},
        {R"({"boards": [{"id": "stars"}]})", "\"max\""},
        {R"({"boards": [{"id": "stars", "max": 1.5}]})", "\"max\""},
        {R"({"boards": [{"id": "Stars!", "max": 1}]})", "'Stars!'"},
        {R"({"boards": [{"id": "stars", "max": -1}]})", "'stars' max"},
        {R"({"boards": [{"id": "stars", "max": 18446744073709551615}]})", "'stars' max"},
        {R"({"boards": [{"id": "stars", "max": 9007199254740993}]})", "'stars' max"},
        {R"({"boards": [{"id": "a", "max": 1}, {"id": "a", "max": 2}]})", "'a' twice"},
        {R"({"writesPerMinute": 0})", "\"writesPerMinute\""},
        {R"({"retryAfterSeconds": "5"})", "\"retryAfterSeconds\""},
        {R"({"writesPerMinute": 99999999999})", "\"writesPerMinute\""},
        {R"({"maxConnections": 0})", "\"maxConnections\""},
        {R"({"idleSeconds": 100000})", "\"idleSeconds\" must be a whole number 1..86400"},
        {R"({"playersPerMinute": true})", "\"playersPerMinute\""},
        {R"({"replicasToWait": 17})", "\"replicasToWait\" must be a whole number 0..16"},
        {R"({"roomIdleSeconds": 0})", "\"roomIdleSeconds\" must be a whole number 1..86400"},
        {R"({"relayDelayMs": 10001})", "\"relayDelayMs\" must be a whole number 0..10000"},
        {R"({"maxRooms": -1})", "\"maxRooms\""},
    };
    for (auto& [text, says] : refused) {
        // A fresh copy of the defaults holds two boards, so a one-entry list stored before its
        // check failed would show as a size of 1.
        BoardSettings kept = BoardSettings::defaults();
        EXPECT_FALSE(BoardSettings::parse(text, "s.json", kept, error)) << text;
        EXPECT_NE(error.find("s.json"), std::string::npos) << error;
        EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
        EXPECT_EQ(kept.boards.size(), 2u) << "a refused file changes nothing";
    }
}

TEST(RoomRequests, PathsAndHellosAreReadExactly) {
    std::string code;
    EXPECT_EQ(readRoomPath("/v1/rooms/new", code), RoomPath::New);
    EXPECT_EQ(readRoomPath("/v1/rooms/QWERTY", code), RoomPath::Code);
    EXPECT_EQ(code, "QWERTY");
    // A code is exactly six capital letters: these have five, seven or three letters, lower case,
    // a digit, or something after the code. Even "new/" is refused rather than read as "new".
    for (const char* bad : {"/v1/rooms/", "/v1/rooms/qwerty", "/v1/rooms/QWERT", "/v1/rooms/QWERTYU",
                            "/v1/rooms/QWER1Y", "/v1/rooms/NEW", "/v1/rooms/new/", "/v1/rooms/QWERTY/x"})
        EXPECT_EQ(readRoomPath(bad, code), RoomPath::Bad) << bad;
    // A path outside /v1/rooms/ gets its own answer, distinct from a malformed room path.
    EXPECT_EQ(readRoomPath("/v1/room/new", code), RoomPath::NotRooms);

    const std::string token = "0123456789abcdef." + std::string(32, 'a');
    // The closing brace is left off so that each case can append its own members. Used alone, head
    // is the first refused text below.
    const std::string head = R"({"t":"hello","token":")" + token + R"(","build":"native-1.0")";
    Hello h;
    std::string why;
    // The setup goes in with "seed" first and a space, and comes out with sorted keys and no
    // spaces, so two setups that differ only in layout give the same text.
    ASSERT_TRUE(readHello(head + R"(,"setup":{"seed":7, "scene":"A"},"have":12})", 4096, h, why)) << why;
    EXPECT_EQ(h.id, "0123456789abcdef");
    EXPECT_EQ(h.token, token);
    EXPECT_EQ(h.build, "native-1.0");
    EXPECT_EQ(h.setup, R"({"scene":"A","seed":7})");
    EXPECT_EQ(h.have, 12u);
    // h still holds the setup and the 12 from the hello before, so a hello without these members
    // must reset them to "" and 0.
    ASSERT_TRUE(readHello(head + "}", 4096, h, why)) << why;
    EXPECT_EQ(h.setup, "");
    EXPECT_EQ(h.have, 0u);

    // A repeated "t" must not hide behind the valid first one. For "have", -1 and 4294967297
    // (2^32+1) would become 4294967295 and 1 if cut to 32 bits, so they are refused instead. The
    // last text is well-formed JSON, refused for how deeply it nests.
    const std::pair<std::string, const char*> refused[] = {
        {head, "not a JSON object"},
        {head + R"(,"t":"room"})", "hello"},
        {R"({"t":"hello","token":"0123456789abcdef.aa","build":"x"})", "token"},
        {R"({"t":"hello","build":"x"})", "token"},
        {head + R"(,"setup":[1]})", "setup"},
        {head + R"(,"setup":"{}"})", "setup"},
        {head + R"(,"have":-1})", "have"},
        {head + R"(,"have":1.5})", "have"},
        {head + R"(,"have":4294967297})", "have"},
        {R"({"t":"hello","token":")" + token + R"(","build":""})", "build"},
        {R"({"t":"hello","token":")" + token + R"(","build":")" + std::string(65, 'b') + "\"}", "build"},
        {head + R"(,"setup":{"a":[[[[[[[[1]]]]]]]]}})", "not a JSON object"},
    };
    for (auto& [text, says] : refused) {
        // Cleared so that a message left from the case before can't satisfy the search below.
        why.clear();
        EXPECT_FALSE(readHello(text, 4096, h, why)) << text;
        EXPECT_NE(why.find(says), std::string::npos) << text << ": " << why;
    }
    EXPECT_FALSE(readHello(head + "," + std::string(4096, ' ') + "}", 4096, h, why));

    std::set<std::string> codes;
    for (int i = 0; i < 200; ++i) {
        std::string c = randomRoomCode();
        EXPECT_TRUE(validRoomCode(c)) << c;
        codes.insert(c);
    }
    // 26^6 is 308,915,776 and 200 draws make 19,900 pairs, so even one repeat is unlikely. The
    // margin keeps a chance repeat from failing the test.
    EXPECT_GT(codes.size(), 195u) << "codes are drawn from 26^6";
}

TEST(BoardRequests, TokensAndCountsAreReadExactly) {
    const std::string id = "0123456789abcdef", secret = std::string(32, 'e');
    std::string gotId, token;
    EXPECT_TRUE(readBearer("Bearer " + id + "." + secret, gotId, token));
    EXPECT_EQ(gotId, id);
    EXPECT_EQ(token, id + "." + secret);
    // The scheme's case, the single space, the dot and both lengths must match exactly, and the id
    // and secret take lower-case hex only: "ABCDEF" and a final "g" are both refused.
    for (const std::string& bad : std::vector<std::string>{"", "Bearer", "Bearer " + id, "bearer " + id + "." + secret,
                                  "Bearer " + id + "." + secret + "0", "Bearer " + id + "-" + secret,
                                  "Bearer 0123456789ABCDEF." + secret, "Bearer  " + id + "." + secret,
                                  "Bearer " + id + "." + std::string(31, 'e') + "g"})
        EXPECT_FALSE(readBearer(bad, gotId, token)) << bad;

    // Both ends of the range are accepted: 0 and the limit itself.
    int n = -1;
    EXPECT_TRUE(readCount("0", 100, n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(readCount("100", 100, n));
    EXPECT_EQ(n, 100);
    for (const char* bad : {"", "101", "-1", "+5", "1e2", " 5", "00100000", "9999"}) {
        // None of the refused texts could plausibly be read as 7, so a partial result such as 5
        // from "+5" or 1 from "1e2" would show as a change.
        n = 7;
        EXPECT_FALSE(readCount(bad, 100, n)) << bad;
        EXPECT_EQ(n, 7);
    }
}

}  // namespace

namespace {

TEST(BoardRequests, NamesAreTrimmedAndRefusedWithFormatOrControlCharacters) {
    // Trimming covers Unicode spaces such as U+00A0, U+2003 and U+3000, but only at the ends: the
    // double space inside "Ann  Lee" stays. A name of blanks becomes empty.
    const std::pair<const char*, const char*> trimmed[] = {
        {" Ann ", "Ann"}, {"\u00A0\u3000Bob\u2003", "Bob"}, {"Ann  Lee", "Ann  Lee"}, {"   ", ""}, {"", ""},
    };
    for (auto& [in, out] : trimmed) EXPECT_EQ(trimName(in), out) << in;
    for (const char* ok : {"Ann", "\u00C9lise", "\U0001F600", "\u4E2D\u6587"}) EXPECT_TRUE(validName(ok)) << ok;
    // Invisible or direction-changing characters could make two different names look alike. The
    // list also has a line separator, a control character and a surrogate encoded as UTF-8, which
    // is not valid UTF-8.
    for (const char* bad : {"A\u200Bnn", "\u202Enna", "\u2066x", "\uFEFFAnn", "A\u00ADnn", "Ann\U000E0041",
                            "A\u0600", "A\u2028B", "A\x01", "\xED\xA0\x80"})
        EXPECT_FALSE(validName(bad)) << bad;
    std::string name, why;
    EXPECT_TRUE(readName(R"({"name": "  Ann  "})", 4096, name, why));
    EXPECT_EQ(name, "Ann");
    EXPECT_FALSE(readName(R"({"name": " \u200B "})", 4096, name, why));
}

TEST(BoardRequests, ARequestIsReadInAnyPiecesWithinItsLimits) {
    HttpLimits limits;
    limits.maxBody = 64;
    limits.maxHeader = 256;
    const std::string whole = "POST /v1/players?n=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 13\r\n\r\n{\"name\":\"A\"}!";
    // The same request arrives byte by byte, in sevens that cut across line ends, and in one go.
    for (std::size_t piece : {1u, 7u, 1000u}) {
        RequestReader r(limits);
        std::string pending;
        for (std::size_t at = 0; at < whole.size() && r.state() == RequestReader::State::More; at += piece) {
            pending += whole.substr(at, piece);
            // feed returns how many bytes it used. The rest must stay in pending and be offered
            // again in front of the next piece, or a token split between two pieces would be lost.
            pending.erase(0, r.feed(pending));
        }
        ASSERT_EQ(r.state(), RequestReader::State::Done) << piece;
        EXPECT_EQ(r.request().body(), "{\"name\":\"A\"}!");
    }
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    // Limits apply as soon as they are known to be passed. The chunk sizes are hexadecimal, so 20
    // and 21 are 32 + 33 = 65 bytes against a limit of 64, refused before the second chunk's data
    // arrives. The long header fails without its line ever ending.
    const Case refused[] = {
        {"a declared body past the limit", "POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n", 413},
        {"chunks past the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'x') +
                                      "\r\n21\r\n", 413},
        {"a header past the limit", "GET / HTTP/1.1\r\nX: " + std::string(300, 'x'), 431},
        {"not HTTP", "\x16\x03\x01 hello\r\n\r\n", 400},
    };
    for (auto& c : refused) {
        RequestReader r(limits);
        r.feed(c.bytes);
        EXPECT_EQ(r.state(), RequestReader::State::Failed) << c.what;
        EXPECT_EQ(r.failStatus(), c.status) << c.what;
    }
    std::string v;
    // %35 is the escape for "5". A cut-off escape is reported as Broken, so it can't be mistaken
    // for a parameter that was not given.
    EXPECT_EQ(queryValue("n=1&around=%35", "around", v), QueryValue::Found);
    EXPECT_EQ(v, "5");
    EXPECT_EQ(queryValue("n=1", "around", v), QueryValue::Absent);
    EXPECT_EQ(queryValue("around=%3", "around", v), QueryValue::Broken);
}

TEST(BoardSecrets, AddressesAndSecretFilesAreReadExactly) {
    struct Address {
        const char* text;
        const char* host;
        int port;
        bool tls;
    };
    // The scheme is optional and only rediss turns TLS on. A trailing slash is dropped, and so are
    // the brackets that separate an IPv6 host from its port.
    const Address good[] = {
        {"127.0.0.1:6379", "127.0.0.1", 6379, false},
        {"redis://localhost:7000", "localhost", 7000, false},
        {"rediss://redis.example:6380/", "redis.example", 6380, true},
        {"[::1]:6379", "::1", 6379, false},
    };
    for (auto& a : good) {
        RedisNode n;
        std::string why;
        ASSERT_TRUE(readRedisAddress(a.text, n, why)) << a.text << ": " << why;
        EXPECT_EQ(n.host, a.host);
        EXPECT_EQ(n.port, a.port);
        EXPECT_EQ(n.tls, a.tls);
    }
    // The port is required and must lie in 1..65535, an IPv6 host needs its brackets, and a user
    // and password inside the address are refused.
    for (const char* bad : {"", "127.0.0.1", "host:0", "host:65536", "host:x", "redis://u:pw@host:1", "::1:6379",
                            "[::1]6379", "ho st:1", "http://host:1"}) {
        RedisNode n;
        std::string why;
        EXPECT_FALSE(readRedisAddress(bad, n, why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    std::vector<RedisNode> nodes;
    std::string why;
    EXPECT_TRUE(readRedisAddresses("127.0.0.1:7000,127.0.0.1:7001", nodes, why));
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_FALSE(readRedisAddresses("127.0.0.1:7000,rediss://127.0.0.1:7001", nodes, why)) << "TLS for all or none";

    // Line ends are stripped from the end only, however many there are, so a space inside the
    // secret survives.
    const std::pair<const char*, const char*> secrets[] = {
        {"pw\n", "pw"}, {"pw\r\n", "pw"}, {"pw", "pw"}, {"p w\n\n", "p w"},
    };
    for (auto& [text, secret] : secrets) {
        std::string s;
        EXPECT_TRUE(readSecret(text, s, why)) << text;
        EXPECT_EQ(s, secret);
    }
    // The explicit length 3 keeps the zero byte in the string; built from the literal alone it
    // would be just "a", which holds nothing to refuse.
    for (const std::string& bad : {std::string(""), std::string("\n"), std::string("a\nb\n"), std::string("a\tb"),
                                  std::string(513, 'p'), std::string("a\0b", 3)}) {
        std::string s = "kept";
        EXPECT_FALSE(readSecret(bad, s, why)) << bad;
        EXPECT_EQ(s, "kept");
    }
}

}  // namespace
