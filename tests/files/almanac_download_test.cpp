#include "files/almanac_download.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/flight_data.h"
#include "formats/almanac_formats.h"
#include "support/http_test_server.h"
#include "support/recording_notifier.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::HttpResponse;
using testing::HttpTestServer;
using testing::ReadFileBytes;
using testing::TestDataPath;
using testing::WriteFileBytes;

const char kOldAlmanac[] = "old almanac bytes\r\nkept as they were\r\n";

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        WriteFileBytes("ALMANAC.dat", kOldAlmanac);
        realAlmanac =
            ReadFileBytes(TestDataPath("almanacs/yuma/astrolabe_almanac.yuma.week0261.txt"));
        options.url = server.Url();
        options.connectTimeoutS = 2;
        options.totalTimeoutS = 2;
        options.currentGpsWeek = 261;  // the week of the real almanac served
    }

    // The old file byte for byte, and nothing else in the folder.
    void ExpectOldAlmanacKept() {
        EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), kOldAlmanac);
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            (void)e;
            ++entries;
        }
        EXPECT_EQ(entries, 1) << "a temporary file was left behind";
    }

    testing::TempWorkDir dir;
    testing::RecordingNotifier notifier;
    HttpTestServer server;
    DownloadOptions options;
    std::string realAlmanac;
};

TEST_F(DownloadTest, RealAlmanacReplacesTheFileAndLoads) {
    server.Enqueue({200, realAlmanac});
    const DownloadResult r = DownloadAlmanac(options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), realAlmanac);
    EXPECT_EQ(LoadAlmanac(), 1);
    EXPECT_EQ(g_flight.almanacWeek, 261);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Uploading almanac...\nPlease wait for confirmation.");
    EXPECT_EQ(notifier.messages[0].caption, "Wait...");
    EXPECT_EQ(notifier.messages[0].icon, MessageIcon::Information);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /redir/yuma.txt HTTP/1.1", 0), 0u) << requests[0];
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
}

TEST_F(DownloadTest, CrlfLinesAreStoredWithoutCarriageReturns) {
    const std::string crlf =
        ReadFileBytes(TestDataPath("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt"));
    ASSERT_NE(crlf.find('\r'), std::string::npos);
    server.Enqueue({200, crlf});
    options.currentGpsWeek = 384;
    ASSERT_TRUE(DownloadAlmanac(options).ok);
    const std::string stored = ReadFileBytes("ALMANAC.dat");
    EXPECT_EQ(stored.find('\r'), std::string::npos);
    std::string expected;
    for (char c : crlf) {
        if (c != '\r')
            expected += c;
    }
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(LoadAlmanac(), 1);
}

TEST_F(DownloadTest, UnauthorizedThenTheResendWithCredentialsDecides) {
    notifier.offerCredentials = true;
    notifier.offered = Credentials{"dispatch", "s3cret"};
    server.Enqueue({401, "who are you"});
    server.Enqueue({200, realAlmanac});
    const DownloadResult r = DownloadAlmanac(options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(notifier.credentialRequests.size(), 1u);
    EXPECT_EQ(notifier.credentialRequests[0], "127.0.0.1");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
    // base64("dispatch:s3cret")
    EXPECT_NE(requests[1].find("Authorization: Basic ZGlzcGF0Y2g6czNjcmV0"), std::string::npos)
        << requests[1];
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), realAlmanac);
    for (const auto& m : notifier.messages) {
        EXPECT_EQ(m.text.find("s3cret"), std::string::npos);
    }
}

TEST_F(DownloadTest, ResendThatFailsAgainKeepsTheOldFile) {
    notifier.offerCredentials = true;
    notifier.offered = Credentials{"dispatch", "wrong"};
    server.Enqueue({401, "who are you", {"WWW-Authenticate: Basic realm=\"almanac\""}});
    server.Enqueue({401, "still no", {"WWW-Authenticate: Basic realm=\"almanac\""}});
    const DownloadResult r = DownloadAlmanac(options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.httpStatus, 401);
    ExpectOldAlmanacKept();
}

TEST_F(DownloadTest, FailuresKeepTheOldFileAndSayWhy) {
    struct Case {
        const char* name;
        HttpResponse response;
        const char* reason;
    } cases[] = {
        {"server error", {500, "<html>oops</html>"}, "HTTP status 500"},
        {"not found", {404, "<html>not found</html>"}, "HTTP status 404"},
        {"forbidden", {403, "<html>forbidden</html>"}, "HTTP status 403"},
        {"empty body", {200, ""}, "empty almanac"},
        {"corrupt body", {200, "<html><body>Maintenance</body></html>"}, "not a valid almanac"},
        {"truncated almanac", {200, std::string()}, "not a valid almanac"},
        {"body over the cap", {200, std::string(2u << 20, 'x')}, "more than 1048576 bytes"},
        {"stalled server", {200, "", {}, 10000}, "network error"},
    };
    cases[5].response.body = realAlmanac.substr(0, realAlmanac.size() / 2 + 37);
    // Only 401 and 407 ask for credentials; the notifier would offer them if asked.
    notifier.offerCredentials = true;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        notifier.messages.clear();
        server.Enqueue(c.response);
        const auto start = std::chrono::steady_clock::now();
        const DownloadResult r = DownloadAlmanac(options);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        ASSERT_EQ(notifier.messages.size(), 2u);
        EXPECT_EQ(notifier.messages[1].caption, "Error");
        EXPECT_NE(notifier.messages[1].text.find(c.reason), std::string::npos);
        EXPECT_NE(notifier.messages[1].text.find("was not changed"), std::string::npos);
        EXPECT_TRUE(notifier.credentialRequests.empty());
        ExpectOldAlmanacKept();
    }
}

// What a hostile or broken server can send that parses as an almanac, yet must never replace a
// good one.
TEST_F(DownloadTest, IncompleteOlderOrOutOfDateAlmanacsAreRefused) {
    // A record cut after the first two digits of its week: "week: 38" in a week-261 almanac.
    std::string cutWeek = realAlmanac;
    const size_t lastWeek = cutWeek.rfind("week:");
    cutWeek = cutWeek.substr(0, cutWeek.find_first_of("0123456789", lastWeek) + 2);
    // 10 whole records and nothing more, the server closing the connection there.
    std::string tenRecords = realAlmanac;
    size_t at = 0;
    for (int i = 0; i < 10; ++i)  // the first header is at 0
        at = tenRecords.find("******** Week", at + 1);
    tenRecords.resize(at);
    const std::string older =
        ReadFileBytes(TestDataPath("almanacs/yuma/processyuma_current.week0132.alm"));

    struct Case {
        const char* name;
        std::string inPlace;
        HttpResponse response;
        int32_t currentWeek;
        const char* reason;
    } cases[] = {
        {"close-delimited body cut inside the last week",
         kOldAlmanac,
         {200, cutWeek, {}, 0, true},
         261,
         "the transfer is incomplete: the record of PRN"},
        {"close-delimited body of 10 records",
         kOldAlmanac,
         {200, tenRecords, {}, 0, true},
         261,
         "the transfer is incomplete: 10 satellites"},
        {"older than the almanac in place",
         realAlmanac,
         {200, older},
         140,
         "(week 132) is older than the one in place (week 261)"},
        {"out of date for the current week",
         kOldAlmanac,
         {200, realAlmanac},
         401,
         "the almanac is for week 261, the current GPS week is 401"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("ALMANAC.dat", c.inPlace);
        notifier.messages.clear();
        server.Enqueue(c.response);
        options.currentGpsWeek = c.currentWeek;
        const DownloadResult r = DownloadAlmanac(options);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), c.inPlace);
    }
}

TEST_F(DownloadTest, SemIsStoredAsYumaWithEveryValueIntact) {
    const std::string sem =
        ReadFileBytes(TestDataPath("almanacs/sem/spacelab_almanac.sem.week0384.147456.crlf.txt"));
    options.currentGpsWeek = 384;
    for (const std::string& path : {std::string("/gps/current_sem.al3"), std::string("/any")}) {
        SCOPED_TRACE(path);  // by the address's ending, then by the body alone
        WriteFileBytes("ALMANAC.dat", kOldAlmanac);
        server.Enqueue({200, sem});
        options.url = server.Url(path);
        const DownloadResult r = DownloadAlmanac(options);
        ASSERT_TRUE(r.ok) << r.error;
        const std::string stored = ReadFileBytes("ALMANAC.dat");
        EXPECT_NE(stored.find("ID:"), std::string::npos) << "stored as YUMA";
        const YumaParseResult fromSem = ParseSemAlmanac(sem);
        const YumaParseResult reloaded = ParseYumaAlmanac(stored);
        ASSERT_FALSE(reloaded.corrupt) << DescribeParseError(reloaded);
        ASSERT_EQ(reloaded.records.size(), fromSem.records.size());
        for (size_t i = 0; i < reloaded.records.size(); ++i) {
            const AlmanacEntry& a = reloaded.records[i].entry;
            const AlmanacEntry& b = fromSem.records[i].entry;
            EXPECT_EQ(a.eccentricity, b.eccentricity);
            EXPECT_EQ(a.inclination, b.inclination);
            EXPECT_EQ(a.rightAscensionRate, b.rightAscensionRate);
            EXPECT_EQ(a.sqrtA, b.sqrtA);
            EXPECT_EQ(a.rightAscension, b.rightAscension);
            EXPECT_EQ(a.argOfPerigee, b.argOfPerigee);
            EXPECT_EQ(a.meanAnomaly, b.meanAnomaly);
            EXPECT_EQ(a.af0, b.af0);
            EXPECT_EQ(a.af1, b.af1);
            EXPECT_EQ(a.toa, b.toa);
            EXPECT_EQ(a.week, b.week);
            EXPECT_EQ(a.health, b.health);
        }
    }
}

TEST(RefuseDownloadedAlmanac, OlderThanTheAlmanacInPlace) {
    const std::string week261 =
        ReadFileBytes(TestDataPath("almanacs/yuma/astrolabe_almanac.yuma.week0261.txt"));
    const std::string week384 =
        ReadFileBytes(TestDataPath("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt"));
    // A week-384 almanac from the server would have replaced a week-401 one.
    std::string week401 = week384;
    for (size_t at = week401.find("384"); at != std::string::npos; at = week401.find("384", at))
        week401.replace(at, 3, "401");
    EXPECT_NE(RefuseDownloadedAlmanac(ParseYumaAlmanac(week384), 390, week401).find("older"),
              std::string::npos);
    EXPECT_EQ(RefuseDownloadedAlmanac(ParseYumaAlmanac(week401), 390, week384), "");
    EXPECT_EQ(RefuseDownloadedAlmanac(ParseYumaAlmanac(week384), 384, week384), "") << "the same";
    EXPECT_EQ(RefuseDownloadedAlmanac(ParseYumaAlmanac(week384), 384, "not an almanac"), "");
    EXPECT_EQ(RefuseDownloadedAlmanac(ParseYumaAlmanac(week261), 261, ""), "");
}

TEST_F(DownloadTest, ACancelledTransferKeepsTheOldFile) {
    server.Enqueue({200, realAlmanac, {}, 10000});  // accepts, then never answers in time
    options.totalTimeoutS = 30;
    const auto start = std::chrono::steady_clock::now();
    options.progress = [&](int64_t, int64_t) {
        return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300);
    };
    const DownloadResult r = DownloadAlmanac(options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_NE(r.error.find("cancelled"), std::string::npos);
    ExpectOldAlmanacKept();
}

TEST_F(DownloadTest, ConnectionRefusedKeepsTheOldFile) {
    options.url = "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/redir/yuma.txt";
    const DownloadResult r = DownloadAlmanac(options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.httpStatus, 0);
    EXPECT_NE(r.error.find("network error"), std::string::npos) << r.error;
    ExpectOldAlmanacKept();
}

TEST(AlmanacUrl, DefaultIsHttpsAndMessagesHideCredentials) {
    EXPECT_EQ(DefaultAlmanacUrl().rfind("https://", 0), 0u);
    EXPECT_EQ(DefaultAlmanacUrl(),
              "https://www.navcen.uscg.gov/sites/default/files/gps/almanac/current_yuma.alm");
    EXPECT_EQ(RedactedUrl("https://user:pw@host.example/redir/yuma.txt"),
              "https://host.example/redir/yuma.txt");
    EXPECT_EQ(RedactedUrl("http://host.example/a@b"), "http://host.example/a@b");
    // Whatever the password holds, it is never shown: an unencoded '/', '?' or '#' does not end
    // it early, nor does a scheme written another way.
    const struct {
        const char* url;
        const char* secret;
    } passwords[] = {
        {"https://user:pa/ss@host.example/nanu/", "pa/ss"},
        {"https://user:pa#ss@host.example/nanu/", "pa#ss"},
        {"https://user:pa?ss@host.example/nanu/", "pa?ss"},
        {"https://user:p@ss@host.example/nanu/", "p@ss"},
        {"Https://user:12/secret@host.example/", "secret"},
        {"https:/user:hunter2@host.example/", "hunter2"},
        {"HTTPS://user:hunter2@host.example/", "hunter2"},
    };
    for (const auto& p : passwords) {
        SCOPED_TRACE(p.url);
        const std::string shown = RedactedUrl(p.url);
        EXPECT_EQ(shown.find(p.secret), std::string::npos) << shown;
        EXPECT_NE(shown.find("host.example"), std::string::npos) << shown;
    }
}

// HTTPS against a real TLS server (openssl s_server) with a certificate made for the test.
class HttpsDownloadTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        const int made = std::system(
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
            "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout key.pem -out cert.pem "
            ">/dev/null 2>&1");
        ASSERT_EQ(made, 0) << "openssl could not make a test certificate";
        std::filesystem::create_directories("www/redir");
        WriteFileBytes("www/redir/yuma.txt", realAlmanac);
        port = testing::UnusedPort();
        server_pid = fork();
        if (server_pid == 0) {
            chdir("www");
            execlp("openssl", "openssl", "s_server", "-quiet", "-accept",
                   ("127.0.0.1:" + std::to_string(port)).c_str(), "-cert", "../cert.pem", "-key",
                   "../key.pem", mode, nullptr);
            _exit(127);
        }
        // Wait until it listens.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string probe =
                "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + " 2>/dev/null";
            if (std::system(("bash -c '" + probe + "'").c_str()) == 0)
                break;
        }
        options.url = "https://localhost:" + std::to_string(port) + "/redir/yuma.txt";
    }
    void TearDown() override {
        if (server_pid > 0) {
            kill(server_pid, SIGTERM);
            waitpid(server_pid, nullptr, 0);
        }
        for (const char* f : {"cert.pem", "key.pem"})
            std::filesystem::remove(f);
        std::filesystem::remove_all("www");
    }
    int port = 0;
    pid_t server_pid = -1;
    // -WWW serves the files as they are; -HTTP serves each file as a whole response, headers
    // and all (a redirect, say).
    const char* mode = "-WWW";
};

TEST_F(HttpsDownloadTest, TrustedCertificateDownloadsAndUnknownOneIsRefused) {
    // Without the test certificate the peer cannot be verified: nothing changes.
    DownloadResult r = DownloadAlmanac(options);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("network error"), std::string::npos) << r.error;
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), kOldAlmanac);

    options.caFile = (dir.path() / "cert.pem").string();
    r = DownloadAlmanac(options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), realAlmanac);
}

// An https address never ends on plain http, however its scheme is written: the redirect rule
// is decided on the scheme curl itself reads.
class HttpsRedirectTest : public HttpsDownloadTest {
protected:
    HttpsRedirectTest() { mode = "-HTTP"; }
};

TEST_F(HttpsRedirectTest, NoSpellingOfHttpsFallsBackToPlainHttp) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    testing::HttpTestServer plain;
    plain.Route("/yuma.txt", testing::HttpResponse(200, realAlmanac));
    WriteFileBytes("www/redir/yuma.txt", "HTTP/1.0 302 Found\r\nLocation: " +
                                             plain.Url("/yuma.txt") + "\r\n\r\n");
    options.caFile = (dir.path() / "cert.pem").string();
    const std::string at = "localhost:" + std::to_string(port) + "/redir/yuma.txt";
    for (const std::string& url : {"https://" + at, "Https://" + at, "HTTPS://" + at,
                                   "hTtPs://" + at, "https:/" + at}) {
        SCOPED_TRACE(url);
        options.url = url;
        const DownloadResult r = DownloadAlmanac(options);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), kOldAlmanac);
    }
    EXPECT_TRUE(plain.Requests().empty()) << plain.Requests().front();
}

}  // namespace
}  // namespace orvane
