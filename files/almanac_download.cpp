/*
 * Fetches an almanac, checks it and only then writes it over the target file. DownloadAlmanac
 * sends the request, once more with credentials if they are asked for, drops carriage returns,
 * parses the body as SEM or YUMA and passes the records to RefuseDownloadedAlmanac together with
 * the text already in place. An empty string from that function means accept; any other text is
 * the reason for refusing. Failures leave through Fail, which shows the reason and hands the
 * result back with ok still false.
 */
#include "files/almanac_download.h"

#include <string>

#include "base/notifier.h"
#include "core/almanac_age.h"
#include "files/atomic_file.h"
#include "files/http_fetch.h"
#include "formats/almanac_formats.h"

namespace orvane {
namespace {

bool EndsWith(const std::string& s, const char* suffix) {
    const std::string tail(suffix);
    // The length is tested first because size() is unsigned: with a shorter s the subtraction
    // would wrap round and compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Carriage returns of the response are dropped: the file gets plain line feeds.
std::string WithoutCarriageReturns(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\r')
            out.push_back(c);
    }
    return out;
}

// Hands back the result it was given, so a caller can report and leave in one statement;
// result.error has to be filled in before the call.
DownloadResult Fail(DownloadResult result, const DownloadOptions& options) {
    Notifier().ShowMessage("The almanac could not be downloaded from " + RedactedUrl(options.url) +
                               ":\n" + result.error +
                               "\nThe almanac on this computer was not changed.",
                           "Error", MessageIcon::Stop, MessageButtons::Ok);
    return result;
}

}  // namespace

std::string DefaultAlmanacUrl() {
    return std::string("https://") + kDefaultAlmanacHost + kAlmanacObjectPath;
}

namespace {

// Weeks from a to b (both modulo 1024) the short way round, -512..511.
int32_t WeeksBetween(int32_t a, int32_t b) {
    // The inner remainder can be negative, so 1024 is added before the second one, and the 512
    // shifts the range. From week 1023 to week 1: -1022 + 1536 = 514, less 512 is 2, so b is two
    // weeks newer although its number is smaller.
    return ((b - a) % 1024 + 1024 + 512) % 1024 - 512;
}

}  // namespace

std::string RefuseDownloadedAlmanac(const YumaParseResult& downloaded, int32_t currentGpsWeek,
                                    std::string_view existingText) {
    const int32_t week = downloaded.headerWeek;
    for (const YumaRecord& record : downloaded.records) {
        if (record.entry.week != week) {
            return "the transfer is incomplete: the record of PRN " + std::to_string(record.prn) +
                   " gives week " + std::to_string(record.entry.week) + ", the almanac week " +
                   std::to_string(week);
        }
    }
    // Passing this test also means that records is not empty, which the call of front() further
    // down relies on.
    if (downloaded.records.size() < kMinConstellationSize) {
        return "the transfer is incomplete: " + std::to_string(downloaded.records.size()) +
               " satellites, fewer than the " + std::to_string(kMinConstellationSize) +
               " of the constellation";
    }
    if (!IsAlmanacAcceptable(week, currentGpsWeek)) {
        return "the server's almanac is out of date: " + DescribeAlmanacAge(week, currentGpsWeek);
    }
    if (existingText.empty()) {
        return {};
    }
    const YumaParseResult existing = ParseAlmanacText(existingText);
    if (existing.corrupt || existing.records.empty()) {
        return {};  // nothing usable to keep
    }
    const int32_t weeksNewer = WeeksBetween(existing.headerWeek, week);
    const float toa = downloaded.records.front().entry.toa;
    const float existingToa = existing.records.front().entry.toa;
    // The toa of the first record stands for the whole almanac and decides only when the weeks are
    // equal. An equal toa is accepted, so fetching the same almanac again succeeds.
    if (weeksNewer < 0 || (weeksNewer == 0 && toa < existingToa)) {
        return "the server's almanac (week " + std::to_string(week) +
               ") is older than the one in place (week " + std::to_string(existing.headerWeek) +
               ")";
    }
    return {};
}

DownloadResult DownloadAlmanac(const DownloadOptions& options) {
    if (options.showWaitMessage) {
        Notifier().ShowMessage(kDownloadWaitText, kDownloadWaitCaption, MessageIcon::Information,
                               MessageButtons::Ok);
    }
    DownloadResult result;
    HttpRequest request;
    request.url = options.url;
    request.connectTimeoutS = options.connectTimeoutS;
    request.totalTimeoutS = options.totalTimeoutS;
    request.maxBodyBytes = options.maxBodyBytes;
    request.caFile = options.caFile;
    request.progress = options.progress;
    HttpReply reply = HttpGet(request);
    if (reply.outcome == HttpReply::Outcome::Answered &&
        (reply.status == 401 || reply.status == 407)) {
        // The server (or a proxy, 407) wants credentials: ask once, resend once.
        Credentials credentials;
        const bool toProxy = reply.status == 407;
        // When no credentials are given, the first reply stands and is judged below like any
        // other.
        if (Notifier().AskCredentials(toProxy ? "proxy" : UrlHost(options.url), &credentials)) {
            const HttpAuth scheme =
                (!reply.challenged || reply.basicOffered) ? HttpAuth::Basic : HttpAuth::Any;
            reply = HttpGet(request, &credentials, scheme, toProxy);
        }
        credentials.password.assign(credentials.password.size(), '\0');
    }
    // Taken after the possible resend, so it is the status of the last reply.
    result.httpStatus = reply.status;

    if (reply.outcome == HttpReply::Outcome::TooLarge) {
        result.error = "the server sent more than " + std::to_string(options.maxBodyBytes) +
                       " bytes, far more than an almanac";
        return Fail(result, options);
    }
    result.cancelled = reply.outcome == HttpReply::Outcome::Cancelled;
    result.error = DescribeHttpFailure(reply, options.maxBodyBytes);
    if (!result.error.empty()) {
        return Fail(result, options);
    }
    const std::string& body = reply.body;
    if (body.empty()) {
        result.error = "the server sent an empty almanac";
        return Fail(result, options);
    }
    // Done before the format is recognised and parsed, so the text that is checked is the same
    // text that a YUMA almanac is stored as.
    std::string text = WithoutCarriageReturns(body);
    // The address is looked at first and in these two spellings only; one such as x.al3?y=1 does
    // not match and is decided by the body.
    const bool sem = EndsWith(options.url, ".al3") || EndsWith(options.url, ".AL3") ||
                     RecogniseAlmanacFormat(text) == AlmanacFormat::Sem;
    const YumaParseResult parsed = sem ? ParseSemAlmanac(text) : ParseYumaAlmanac(text);
    if (parsed.corrupt) {
        result.error =
            "what the server sent is not a valid almanac (" + DescribeParseError(parsed) + ")";
        return Fail(result, options);
    }
    std::string existing, readError;
    std::error_code ec;
    if (std::filesystem::exists(options.target, ec)) {
        // The outcome is not tested: a failed read leaves existing empty, and the comparison with
        // the old almanac is then skipped.
        ReadWholeFile(options.target, &existing, &readError, kAlmanacMaxBytes);
    }
    result.error = RefuseDownloadedAlmanac(parsed, options.currentGpsWeek, existing);
    if (!result.error.empty()) {
        return Fail(result, options);
    }
    if (sem) {
        // Everything else reads ALMANAC.dat as YUMA.
        text = YumaAlmanacText(parsed.records, parsed.headerWeek);
    }
    std::string writeError;
    if (!WriteFileAtomically(options.target, text, &writeError)) {
        result.error = writeError;
        return Fail(result, options);
    }
    result.ok = true;
    return result;
}

}  // namespace orvane
