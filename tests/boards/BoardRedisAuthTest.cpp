// The board server proving itself to Redis: a password from a file or the
// environment (never on its command line), and TLS checked against the
// certificates it trusts.
#include <gtest/gtest.h>

#include "ServerStack.h"

using namespace serverstack;

namespace {

constexpr const char* kTop = "/v1/boards/brunthe_totalstars/top";

std::string commandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int topStatus(const Server& s) {
    RawHttp c(s.port(), 3);
    return c.request("GET", kTop);
}

TEST(BoardRedisAuth, ThePasswordComesFromAFileOrTheEnvironmentAndNeverTheCommandLine) {
    Folder folder;
    Redis redis;
    const std::string password = "pw-" + std::to_string(getpid()) + "-horse-staple";
    ASSERT_TRUE(redis.start(folder.path, {"--requirepass", password}));
    std::ofstream(folder.path + "/secret") << password << "\n";

    Server fromFile;
    ASSERT_TRUE(fromFile.start(folder.path, {"--redis", redis.address(), "--redis-password-file", folder.path + "/secret"}));
    EXPECT_EQ(topStatus(fromFile), 200);
    EXPECT_EQ(commandLine(fromFile.pid()).find(password), std::string::npos);

    Server fromEnvironment;
    ASSERT_TRUE(fromEnvironment.start(folder.path, {"--redis", redis.address()}, "",
                                      {"BRUNTHE_REDIS_PASSWORD=" + password}));
    EXPECT_EQ(topStatus(fromEnvironment), 200);

    Server without;
    ASSERT_TRUE(without.start(folder.path, {"--redis", redis.address()}));
    EXPECT_EQ(topStatus(without), 503);

    std::ofstream(folder.path + "/wrong") << "not-it\n";
    Server wrong;
    ASSERT_TRUE(wrong.start(folder.path, {"--redis", redis.address(), "--redis-password-file", folder.path + "/wrong"}));
    EXPECT_EQ(topStatus(wrong), 503);

    // A password in the address, or a secret file that is not one, stops the server at once.
    std::ofstream(folder.path + "/two") << password << "\nsecond line\n";
    for (auto& args : std::vector<std::vector<std::string>>{
             {"--redis", "redis://user:" + password + "@" + redis.address()},
             {"--redis", redis.address(), "--redis-password-file", folder.path + "/two"},
             {"--redis", redis.address(), "--redis-password-file", folder.path + "/missing"}}) {
        Server refused;
        EXPECT_FALSE(refused.start(folder.path, args)) << args.back();
    }
}

TEST(BoardRedisAuth, RedissIsTlsCheckedAgainstTheTrustedCertificates) {
    Folder folder;
    const std::string& d = folder.path;
    // A certificate authority of the test's own and a certificate for 127.0.0.1 signed by it.
    std::string make = "cd " + d +
                       " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key"
                       " -out ca.pem -days 2 -subj /CN=boards-test-ca"
                       " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout redis.key"
                       " -out redis.csr -subj /CN=127.0.0.1"
                       " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.txt"
                       " && openssl x509 -req -in redis.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out redis.pem"
                       " -days 2 -extfile san.txt";
    ASSERT_EQ(std::system((make + " >openssl.log 2>&1").c_str()), 0) << "see " << d << "/openssl.log";
    int tlsPort = freeLoopbackPort();
    Redis redis;
    ASSERT_TRUE(redis.start(d, {"--tls-port", std::to_string(tlsPort), "--tls-cert-file", d + "/redis.pem",
                                "--tls-key-file", d + "/redis.key", "--tls-ca-cert-file", d + "/ca.pem",
                                "--tls-auth-clients", "no"}));
    const std::string address = "rediss://127.0.0.1:" + std::to_string(tlsPort);

    Server trusted;
    ASSERT_TRUE(trusted.start(d, {"--redis", address}, "", {"SSL_CERT_FILE=" + d + "/ca.pem"}));
    RawHttp c(trusted.port());
    std::string body;
    EXPECT_EQ(c.request("POST", "/v1/players", R"({"name":"Tess"})", "", &body), 200) << body;
    EXPECT_EQ(topStatus(trusted), 200);

    // Without the test's authority the certificate is not trusted: nothing is sent.
    Server untrusted;
    ASSERT_TRUE(untrusted.start(d, {"--redis", address}, "", {"SSL_CERT_FILE=/nonexistent", "SSL_CERT_DIR=/nonexistent"}));
    EXPECT_EQ(topStatus(untrusted), 503);
    // Plain text to the TLS port is no answer either.
    Server plain;
    ASSERT_TRUE(plain.start(d, {"--redis", "127.0.0.1:" + std::to_string(tlsPort)}));
    EXPECT_EQ(topStatus(plain), 503);
}

}  // namespace
