/*
 * Downloads one feed per call into memory with libcurl and turns each failure into a sentence for
 * people. fetch() checks the address, sets the limits on a fresh handle and runs the transfer,
 * during which libcurl calls back into receive() to collect the body and progress() to notice a
 * shutdown. Both share a Transfer on fetch()'s stack. The stop flag is atomic, so stop() can be
 * called from another thread while fetches run.
 */
#include "feeds/feed_fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

namespace tavrel::server {

namespace {

constexpr long kMaxRedirects = 5;

// State of one transfer, reached by the callbacks through their user pointer; it must outlive
// curl_easy_perform.
struct Transfer {
    CURL* curl = nullptr;
    std::string body;
    int64_t maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stopped = nullptr;
};

size_t receive(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Counts the bytes after decompression, so a small compressed body that unpacks to a huge one
    // is stopped too. A body of exactly maxBytes still passes.
    if (int64_t(t->body.size() + n) > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    if (t->body.empty()) {
        // A body that grows doubles its buffer and, at each move, holds the old one too:
        // take the announced length at once (of the compressed body, when it is compressed).
        curl_off_t length = -1;
        // The length is the server's claim, so the reservation is capped at maxBytes. Without a
        // usable length the string just grows.
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            t->body.reserve(size_t(std::min<curl_off_t>(length, t->maxBytes)));
    }
    t->body.append(data, n);
    return n;
}

// A value other than 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK. libcurl also
// calls this while no data arrives, so a stalled transfer notices stop() as well.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->stopped->load() ? 1 : 0;
}

void initCurlOnce()
{
    // The global set-up must be done before any handle is used, and fetchers may be made on
    // several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Empty when libcurl cannot parse the address or finds no host. The string from curl_url_get
// belongs to the caller, so it is copied and then released with curl_free.
std::string hostOf(const std::string& url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    char* host = nullptr;
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK
        || curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return {};
    std::string out = host;
    curl_free(host);
    return out;
}

std::string seconds(int64_t n)
{
    return std::to_string(n) + (n == 1 ? " second" : " seconds");
}

}  // namespace

void checkFeedAddress(const std::string& url)
{
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const bool web = (scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3
                     && url.compare(scheme.size(), 3, "://") == 0;
    if (!web || hostOf(url).empty() || url.find_first_of(" \t\r\n") != std::string::npos)
        throw std::invalid_argument("The feed address must be an http:// or https:// address with a host name.");
}

std::string sizeText(int64_t bytes)
{
    constexpr int64_t mib = int64_t(1) << 20;
    if (bytes >= mib) {
        // Whole multiples print without a decimal: 67108864 gives "64 MiB", 1572864 gives "1.5
        // MiB". One byte under a MiB prints as "1048575 bytes".
        if (bytes % mib == 0)
            return std::to_string(bytes / mib) + " MiB";
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f MiB", double(bytes) / double(mib));
        return buf;
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

FeedFetcher::FeedFetcher(FetchLimits limits)
    : m_limits(std::move(limits))
{
    initCurlOnce();
}

std::string FeedFetcher::fetch(const std::string& url) const
{
    checkFeedAddress(url);
    // Catches calls made after stop(); a stop during the transfer is caught by progress().
    if (m_stopped)
        throw FetchError("The server is stopping; the feed was not fetched.");

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw FetchError("The feed could not be downloaded: the server is out of resources.");
    Transfer t;
    t.curl = curl.get();
    t.maxBytes = m_limits.maxBytes;
    t.stopped = &m_stopped;
    // libcurl writes its detailed message here. It must stay in place until the transfer ends and
    // may remain empty, hence the fallback at the end.
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is chosen by the remote server, so its scheme is limited as well; otherwise a
    // feed could lead to other protocols libcurl knows.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_limits.connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(m_limits.timeoutSeconds));
    // Refuses early when the announced length is already too large; receive() covers bodies with
    // no length or a compressed one.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can undo, gzip among them
    // Keeps libcurl from using signals for its time-outs, which is unsafe in a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Turns a status of 400 or above into CURLE_HTTP_RETURNED_ERROR, so an error page is never
    // returned as a feed.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "tavrel-epg-server/1.0");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // The progress callback runs only when this is 0; without it stop() could not end a transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    if (!m_limits.caFile.empty()) {
        // Both the given file and the system's directory of trusted certificates.
        curl_easy_setopt(c, CURLOPT_CAINFO, m_limits.caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }

    const CURLcode rc = curl_easy_perform(c);
    // A member is not moved on return by itself; std::move spares a copy of up to maxBytes.
    if (rc == CURLE_OK)
        return std::move(t.body);

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    const std::string host = hostOf(url);
    switch (rc) {
    case CURLE_HTTP_RETURNED_ERROR:
        throw FetchError("The feed answered HTTP " + std::to_string(status) + ".", status);
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        // A write error counts as "too large" only when receive() set the flag; any other falls
        // through to the general message below.
        if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            throw FetchError("The feed is larger than " + sizeText(m_limits.maxBytes) + ".");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        throw FetchError("The feed did not arrive within " + seconds(m_limits.timeoutSeconds) + ".");
    case CURLE_COULDNT_RESOLVE_HOST:
        throw FetchError("The feed's host " + host + " is not known.");
    case CURLE_COULDNT_CONNECT:
        throw FetchError("Cannot connect to the feed's host " + host + ".");
    case CURLE_TOO_MANY_REDIRECTS:
        throw FetchError("The feed redirects more than " + std::to_string(kMaxRedirects) + " times.");
    case CURLE_UNSUPPORTED_PROTOCOL:
        throw FetchError("The feed redirects to an address that is not http or https.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        throw FetchError("The feed's certificate is not trusted (" + std::string(error) + ").");
    case CURLE_SSL_CONNECT_ERROR:
        throw FetchError("The secure connection to " + host + " failed (" + std::string(error) + ").");
    case CURLE_BAD_CONTENT_ENCODING:
        throw FetchError("The feed's compressed data is damaged.");
    case CURLE_ABORTED_BY_CALLBACK:
        throw FetchError("The server is stopping; the feed was not fetched.");
    case CURLE_GOT_NOTHING:
        throw FetchError("The feed's host closed the connection without answering.");
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        throw FetchError("The feed's host broke off the transfer.");
    default:
        break;
    }
    throw FetchError("The feed could not be downloaded (" + std::string(error[0] ? error : curl_easy_strerror(rc))
                     + ").");
}

}  // namespace tavrel::server
