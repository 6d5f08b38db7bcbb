/*
 * Carries out HTTP exchanges with libcurl in two forms: send() blocks its caller and returns the
 * answer, while startDownload() gives a file download a thread of its own. Both set up an Exchange
 * with configure() and drive it with run(), which watches for silence, slowness and cancelling
 * while libcurl's callbacks pass on headers and body. For a download, runDownload() makes one
 * DownloadAttempt per try, writes to a side file and renames it when complete. Failures that
 * libcurl reports are turned into the client's own error codes by transportError().
 */
#include "platform/net/CurlHttpClient.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/TestSteps.h"
#include "platform/base/Zlib.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/HttpAnswer.h"
#include "platform/net/PartialDownload.h"

namespace net {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kCurlHttpClientLog = "http";

// curl_global_init has to finish before other libcurl calls. A second thread that arrives
// meanwhile waits in call_once until it has.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A 3xx answer that sends the client elsewhere (304 only says "not modified").
bool isRedirect(int status) {
  return status >= 300 && status < 400 && status != 304;
}

// Gives the first match. Names are compared byte for byte, so both the stored names and
// `lowerName` have to be in lower case.
std::optional<std::string> headerValue(const HttpHeaders& headers, const std::string& lowerName) {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return value;
  }
  return std::nullopt;
}

// Lets another thread wake a transfer that waits for the network.
struct Waker {
  // Held during the wake-up as well: set(nullptr) waits for a running wake(), so run() cannot free
  // the handle while another thread uses it.
  base::Mutex mutex;
  CURLM* multi ORV_GUARDED_BY(mutex) = nullptr;

  void set(CURLM* handle) {
    base::LockGuard lock(mutex);
    multi = handle;
  }
  void wake() {
    base::LockGuard lock(mutex);
    if (multi) curl_multi_wakeup(multi);
  }
};

// One exchange with the server (one easy handle) and what libcurl's callbacks
// fill in. Callbacks run on the thread that runs the exchange.
struct Exchange {
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};
  std::string range;
  HttpHeaders responseHeaders;  // of the latest answer; names in lower case
  double timeoutSeconds = 60.0;
  // The bound on a transfer that trickles (see HttpRequest::minimumRate).
  double minimumRate = 0;
  double minimumRatePeriod = 60.0;
  // Start of the current silence. run() sets it anew when it begins, and each received piece of a
  // head or body moves it forward.
  SteadyClock::time_point lastActivity = SteadyClock::now();
  // Bytes of heads and bodies received so far.
  std::uint64_t bytesReceived = 0;
  // Asked while the exchange runs; true stops it.
  std::function<bool()> cancelled;
  // Consumes a piece of the body; returning less than its size stops the transfer.
  std::function<std::size_t(const char*, std::size_t)> onBody;
  // Set when a callback failed (it stopped the transfer): what went wrong.
  std::string callbackError;

  Exchange() = default;
  // libcurl is given pointers to this object and to errorText, so it has to stay at one address. A
  // copy would also free the handle and the header list twice.
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() {
    // The handle goes first because it refers to the header list until it is cleaned up.
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }

  void noteReceived(std::size_t n) {
    lastActivity = SteadyClock::now();
    bytesReceived += n;
  }

  // An empty value takes away a header libcurl would send by itself.
  void addHeader(const std::string& name, const std::string& value) {
    std::string line = value.empty() ? name + ":" : name + ": " + value;
    headerList = curl_slist_append(headerList, line.c_str());
  }
};

// Runs a callback's work; an exception stops the transfer instead of
// crossing libcurl's C frames.
template <typename Work>
std::size_t guarded(Exchange& exchange, Work&& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    exchange.callbackError = e.what();
  } catch (...) {
    exchange.callbackError = "an unknown error";
  }
  // 0 differs from the size of a non-empty piece, which libcurl takes as a failed write. The
  // transfer then ends with CURLE_WRITE_ERROR, and callbackError holds the real reason.
  return 0;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  return guarded(*exchange, [&]() -> std::size_t {
    const std::size_t n = size * count;
    exchange->noteReceived(n);
    answer::HeadLine line = answer::parseHeadLine(std::string_view(data, n));
    // After a redirect a second answer arrives in the same exchange. Clearing here leaves the
    // headers of the latest one, and keeps the length check below from comparing two different
    // answers.
    if (line.startsAnswer) exchange->responseHeaders.clear();
    // A line without a field still has to be reported as fully taken, or libcurl would stop.
    if (!line.field) return n;
    // Two lengths of one body leave its end to guesswork (a server that
    // sends fewer bytes than the larger holds the client until the
    // timeout): the answer is refused as soon as the second one arrives.
    if (line.field->first == "content-length") {
      const auto earlier = headerValue(exchange->responseHeaders, "content-length");
      // A repeated header with the same length is let through.
      if (earlier && *earlier != line.field->second) {
        exchange->callbackError = "the answer gives two different Content-Length headers";
        return 0;
      }
    }
    exchange->responseHeaders.push_back(std::move(*line.field));
    return n;
  });
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  return guarded(*exchange, [&]() -> std::size_t {
    const std::size_t n = size * count;
    exchange->noteReceived(n);
    // libcurl sees this stop as a write error; run() asks cancelled() once more at its end to tell
    // the two apart.
    if (exchange->cancelled && exchange->cancelled()) return 0;
    return exchange->onBody ? exchange->onBody(data, n) : n;
  });
}

// How long a transfer may wait, and how slowly it may go.
struct Patience {
  double timeoutSeconds = 60.0;
  // In bytes per second, measured over periods of minimumRatePeriod seconds; 0 turns the rate
  // check in run() off.
  double minimumRate = 0;
  double minimumRatePeriod = 60.0;
};

// Gives the exchange its easy handle and the options that downloads and plain requests share.
// Callers add or override options afterwards, such as a range or no redirects, and then call
// run(). False means libcurl gave no handle.
bool configure(Exchange& exchange, const std::string& url, const Patience& patience,
               const HttpHeaders& headers, const std::string& trustedCertificates) {
  initCurlOnce();
  exchange.easy = curl_easy_init();
  if (!exchange.easy) return false;
  const double timeoutSeconds = patience.timeoutSeconds;
  exchange.timeoutSeconds = timeoutSeconds;
  exchange.minimumRate = patience.minimumRate;
  exchange.minimumRatePeriod = patience.minimumRatePeriod;
  CURL* easy = exchange.easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Transfers run on several threads, where libcurl must not use signals to time out name lookups.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Only web addresses, also after a redirect: never file:// or other schemes.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // At least 1 ms, because 0 would select libcurl's own default limit. This bounds only the
  // connecting; there is no limit on the whole transfer, since run() measures silence instead and
  // a large file may take long.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max(1.0, timeoutSeconds * 1000.0)));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, exchange.errorText);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
  if (!trustedCertificates.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, trustedCertificates.c_str());
    // Without this a default certificate directory could still be consulted beside the given file.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  for (const auto& [name, value] : headers) exchange.addHeader(name, value);
  return true;
}

// How a run ended. When run() itself breaks off for silence or slowness, `code` is still CURLE_OK,
// so success needs the flags checked as well.
struct Outcome {
  CURLcode code = CURLE_OK;
  bool cancelled = false;
  bool timedOut = false;
  // Timed out because the transfer went slower than its minimum rate.
  bool tooSlow = false;
  long status = 0;
  long osErrno = 0;
};

// Runs the exchange until it ends, is cancelled, or stays silent longer than its time-out.
Outcome run(Exchange& exchange, Waker* waker) {
  // The list is handed over only now, so headers added at any time before run() go out.
  if (exchange.headerList) curl_easy_setopt(exchange.easy, CURLOPT_HTTPHEADER, exchange.headerList);
  Outcome outcome;
  CURLM* multi = curl_multi_init();
  if (!multi) {
    outcome.code = CURLE_OUT_OF_MEMORY;
    return outcome;
  }
  curl_multi_add_handle(multi, exchange.easy);
  // A cancel that comes earlier finds no handle to wake, but the loop asks isCancelled() before
  // each wait.
  if (waker) waker->set(multi);
  // Time spent between creating the exchange and starting it does not count as silence.
  exchange.lastActivity = SteadyClock::now();
  std::optional<SteadyClock::time_point> rateWindowStart;
  std::uint64_t rateWindowBytes = 0;
  auto isCancelled = [&] { return exchange.cancelled && exchange.cancelled(); };
  for (;;) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) {
      outcome.code = CURLE_FAILED_INIT;
      std::snprintf(exchange.errorText, sizeof exchange.errorText, "%s", curl_multi_strerror(mc));
      break;
    }
    if (running == 0) {
      // Stands only if libcurl leaves no message about the end; otherwise the result in the DONE
      // message replaces it.
      outcome.code = CURLE_GOT_NOTHING;
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) outcome.code = message->data.result;
      }
      break;
    }
    if (isCancelled()) break;
    const SteadyClock::time_point now = SteadyClock::now();
    double silent = std::chrono::duration<double>(now - exchange.lastActivity).count();
    if (silent >= exchange.timeoutSeconds) {
      outcome.timedOut = true;
      break;
    }
    // What is left of the allowed silence: with a time-out of 60 s and the last byte 59.7 s ago,
    // 0.3 s.
    double waitSeconds = exchange.timeoutSeconds - silent;
    // A server that sends a byte now and then is never silent for long; the
    // rate over each period from the first byte on shows it stalls all the same.
    if (exchange.minimumRate > 0 && exchange.bytesReceived > 0) {
      // The first window opens on the first pass after something has arrived, with the bytes so
      // far as its baseline. Connecting and waiting for the server's first byte are thus left to
      // the silence check.
      if (!rateWindowStart) {
        rateWindowStart = now;
        rateWindowBytes = exchange.bytesReceived;
      }
      const double elapsed = std::chrono::duration<double>(now - *rateWindowStart).count();
      if (elapsed >= exchange.minimumRatePeriod) {
        const auto received = static_cast<double>(exchange.bytesReceived - rateWindowBytes);
        // Measured against the time that really passed, not the nominal period. With a minimum of
        // 1000 bytes a second and a check after 60.5 s, 60500 bytes are needed: 50000 end the
        // transfer, 70000 open a new window.
        if (received < exchange.minimumRate * elapsed) {
          outcome.timedOut = true;
          outcome.tooSlow = true;
          break;
        }
        rateWindowStart = now;
        rateWindowBytes = exchange.bytesReceived;
      } else {
        // Wakes no later than the end of the window, so the rate is judged on time even if nothing
        // arrives.
        waitSeconds = std::min(waitSeconds, exchange.minimumRatePeriod - elapsed);
      }
    }
    // The lower bound keeps the loop from spinning on a wait of zero; the upper one repeats the
    // checks above at least about once a second, even without a wake-up.
    double waitMs = std::clamp(waitSeconds * 1000.0, 1.0, 1000.0);
    // A curl_multi_wakeup made just before this call is not lost: the poll then returns at once.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
  }
  // Has to come before the cleanup below; a later wake() then finds no handle and does nothing.
  if (waker) waker->set(nullptr);
  curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &outcome.status);
  curl_easy_getinfo(exchange.easy, CURLINFO_OS_ERRNO, &outcome.osErrno);
  // libcurl wants the easy handle taken out before the multi handle is freed. The easy handle
  // lives on in the exchange, where callers can still query it.
  curl_multi_remove_handle(multi, exchange.easy);
  curl_multi_cleanup(multi);
  outcome.cancelled = isCancelled();
  // libcurl's own time-out, such as the limit on connecting, counts like the silence measured
  // here, so a download retries it in the same way.
  if (outcome.code == CURLE_OPERATION_TIMEDOUT) outcome.timedOut = true;
  return outcome;
}

HttpError transportError(const Exchange& exchange, const Outcome& outcome) {
  // Tested first because a transfer that is too slow has timedOut set as well.
  if (outcome.tooSlow) {
    return HttpError{ErrorCode::TimedOut,
                     "timed out: slower than " +
                         std::to_string(static_cast<std::uint64_t>(exchange.minimumRate)) +
                         " bytes a second",
                     0};
  }
  if (outcome.timedOut) return HttpError{ErrorCode::TimedOut, "timed out", 0};
  // The machine's network interfaces are looked at only for these failures, where being offline is
  // a likely cause. For other codes the `||` below gives true without asking.
  bool mayBeOffline = outcome.code == CURLE_COULDNT_RESOLVE_HOST ||
                      outcome.code == CURLE_COULDNT_RESOLVE_PROXY ||
                      outcome.code == CURLE_COULDNT_CONNECT;
  ErrorCode code = CurlHttpClient::errorCodeForTransferFailure(
      outcome.code, static_cast<int>(outcome.osErrno),
      !mayBeOffline || CurlHttpClient::hasActiveNetworkInterface());
  // The buffer has details of this transfer when libcurl wrote any; otherwise the general text for
  // the code is used.
  std::string text = exchange.errorText[0] ? exchange.errorText : curl_easy_strerror(outcome.code);
  return HttpError{code, text, 0};
}

std::string parentDirectory(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// One attempt of a download: a single exchange whose body goes to the data file.
class DownloadAttempt {
 public:
  // The task, the partial data and the certificate path are held by reference and must outlive the
  // attempt. Mode, counters and file belong to one answer, so runDownload() makes a new attempt
  // for every try.
  DownloadAttempt(DownloadTask& task, PartialDownload& partial, bool resumable,
                  std::optional<PartialDownload::Resume> resume,
                  const std::string& trustedCertificates)
      : task_(task),
        partial_(partial),
        resumable_(resumable),
        resume_(std::move(resume)),
        trustedCertificates_(trustedCertificates) {}
  // Closes the file when an exception cuts the attempt short. After an explicit closeFile() there
  // is nothing left to do.
  ~DownloadAttempt() { closeFile(); }

  // Undecided lasts until the first piece of the body or, if the body is empty, the end of the
  // transfer. Append adds to the data file, Whole writes it from zero, and Refused keeps nothing
  // of the body.
  enum class Mode { Undecided, Append, Whole, Refused };

  bool configure(Exchange& exchange) {
    exchange_ = &exchange;
    const DownloadRequest& request = task_.request();
    HttpHeaders headers;
    // The server sends the range only while its file still matches this validator; a file that has
    // changed comes whole, with status 200. Without it, new bytes could be joined to old ones of
    // another version.
    if (resume_) headers.emplace_back("If-Range", resume_->ifRange);
    const Patience patience{request.timeoutSeconds, request.minimumRate, request.minimumRatePeriod};
    if (!net::configure(exchange, request.url, patience, headers, trustedCertificates_)) {
      return false;
    }
    if (resume_) {
      // An offset of 1000 gives "1000-", all bytes from position 1000 to the end.
      exchange.range = std::to_string(resume_->offset) + "-";
      curl_easy_setopt(exchange.easy, CURLOPT_RANGE, exchange.range.c_str());
    }
    exchange.onBody = [this](const char* data, std::size_t n) { return consume(data, n); };
    return true;
  }

  // Chooses what to do with the body once the answer's status is known.
  bool decide() {
    long status = 0;
    curl_easy_getinfo(exchange_->easy, CURLINFO_RESPONSE_CODE, &status);
    // Stays -1 when the server announces no length; length_ is then empty and the final check for
    // an early end is skipped. For a range it is the length of that part, not of the whole file.
    curl_off_t length = -1;
    curl_easy_getinfo(exchange_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) length_ = static_cast<std::uint64_t>(length);
    const std::string& dataPath = partial_.dataPath();
    answer::DownloadState state;
    if (resume_) {
      state.resumeOffset = resume_->offset;
      state.knownTotal = resume_->totalLength;
    }
    state.maxBytes = task_.request().maxBytes;
    const answer::BodyPlan plan = answer::planDownloadBody(
        static_cast<int>(status), exchange_->responseHeaders, length_, state);
    switch (plan.use) {
      case answer::BodyUse::TooLarge:
        // False makes consume() return 0, which stops the transfer at once. After an empty body
        // the result is not looked at; runDownload() goes by the flags set here.
        tooLarge_ = true;
        mode_ = Mode::Refused;
        return false;
      case answer::BodyUse::BadRange:
        badRange_ = true;
        mode_ = Mode::Refused;
        return false;
      case answer::BodyUse::ErrorPage:
        mode_ = Mode::Refused;  // an error page: its body is dropped
        return true;
      case answer::BodyUse::Append:
        rangeLength_ = plan.rangeLength;
        mode_ = Mode::Append;
        resumedFrom_ = plan.resumedFrom;
        file_ = std::fopen(dataPath.c_str(), "ab");
        break;
      case answer::BodyUse::Whole:
        mode_ = Mode::Whole;
        resumedFrom_ = 0;
        // Without a partial-data path the data is never continued, so no validator is needed.
        if (resumable_) {
          partial_.recordValidator(
              task_.request().url, headerValue(exchange_->responseHeaders, "etag"),
              headerValue(exchange_->responseHeaders, "last-modified"), length_);
        }
        file_ = std::fopen(dataPath.c_str(), "wb");
        break;
    }
    if (!file_) {
      fileError_ = HttpError{ErrorCode::CannotCreateFile,
                             "cannot write " + dataPath + ": " + std::strerror(errno), 0};
      return false;
    }
    return true;
  }

  // Flushes the data to disk; false (with fileError_ set) when that failed.
  bool closeFile() {
    // May be called again: with no file open it just tells whether an earlier step failed.
    if (!file_) return !fileError_;
    // fflush hands the buffered bytes to the system and fsync has them put on disk. This must come
    // before the rename, or a power cut could leave a file under its final name with parts
    // missing.
    bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    // fclose stands on the left so that the file is closed even when flushing failed.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    // An error noted earlier is kept, since it is nearer to the cause.
    if (!ok && !fileError_) {
      fileError_ =
          HttpError{ErrorCode::CannotWriteToFile,
                    "cannot write " + partial_.dataPath() + ": " + std::strerror(errno), 0};
    }
    return ok;
  }

  Mode mode() const { return mode_; }
  bool badRange() const { return badRange_; }
  // The file would be larger than the request allows.
  bool tooLarge() const { return tooLarge_; }
  const std::optional<HttpError>& fileError() const { return fileError_; }
  std::optional<std::uint64_t> length() const { return length_; }
  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  std::size_t consume(const char* data, std::size_t n) {
    // The first piece of the body is the earliest moment to decide: by then the headers of the
    // final answer are complete.
    if (mode_ == Mode::Undecided && !decide()) return 0;
    // Claims the bytes as taken, so that an error page runs to its end and its HTTP status is what
    // gets reported.
    if (mode_ == Mode::Refused) return n;
    // Counts the data kept from earlier too, and stops before writing. With a maximum of 1000, 600
    // bytes resumed and 300 read, a piece of 200 would make 1100 and is refused.
    if (exceedsMaximum(resumedFrom_ + bytesRead_ + n)) return 0;
    if (rangeLength_ && bytesRead_ + n > *rangeLength_) {
      badRange_ = true;  // more than the range it announced
      return 0;
    }
    if (std::fwrite(data, 1, n, file_) != n) {
      fileError_ =
          HttpError{ErrorCode::CannotWriteToFile,
                    "cannot write " + partial_.dataPath() + ": " + std::strerror(errno), 0};
      return 0;
    }
    if (bytesRead_ == 0) base::teststeps::reached("transfer-received");
    bytesRead_ += n;
    // Reported after the write, so progress does not run ahead of what the file was given.
    task_.reportProgress(DownloadProgress{resumedFrom_, length_, bytesRead_});
    return n;
  }

  bool exceedsMaximum(std::uint64_t size) {
    const auto& maximum = task_.request().maxBytes;
    // No maximum means no limit, and a file of exactly the maximum is accepted.
    if (!maximum || size <= *maximum) return false;
    tooLarge_ = true;
    return true;
  }

  DownloadTask& task_;
  PartialDownload& partial_;
  const bool resumable_;
  const std::optional<PartialDownload::Resume> resume_;
  const std::string& trustedCertificates_;
  Exchange* exchange_ = nullptr;
  Mode mode_ = Mode::Undecided;
  bool badRange_ = false;
  bool tooLarge_ = false;
  // The length of the range a 206 answer announced.
  std::optional<std::uint64_t> rangeLength_;
  std::FILE* file_ = nullptr;
  std::optional<HttpError> fileError_;
  std::uint64_t resumedFrom_ = 0;
  std::optional<std::uint64_t> length_;
  std::uint64_t bytesRead_ = 0;
};

// Runs on the worker's thread. Each pass of the loop is one attempt; `continue` starts another and
// `break` ends the download. The checks after run() go from the particular cause to the general,
// because a stop made in a callback also shows up as a libcurl error.
void runDownload(DownloadTask& task, const std::string& trustedCertificates) {
  const DownloadRequest& request = task.request();
  const bool resumable = !request.partialDataPath.empty();
  // Data gathers under a name other than the destination, which thus does not show a half-received
  // file.
  const std::string dataPath =
      resumable ? request.partialDataPath : request.destinationPath + ".download";
  PartialDownload partial(dataPath);
  base::files::createDirectories(parentDirectory(dataPath));

  // Shared with the cancel handler, so a handler still running on another thread keeps the Waker
  // alive after this function has returned.
  auto waker = std::make_shared<Waker>();
  task.setCancelHandler([waker] { waker->wake(); });

  auto fail = [&](HttpError error) {
    base::logError(kCurlHttpClientLog)
        << "download of " << redactUrl(request.url) << " failed: " << error.message;
    // With a partial-data path the data stays, so that a later download can continue it.
    if (!resumable) partial.discard();
    task.reportFailure(std::move(error));
  };

  int timeoutRetries = request.retriesOnTimeout;
  // Starts from zero again after the server refused to continue the data.
  int restarts = 1;
  while (!task.isCancelled()) {
    std::optional<PartialDownload::Resume> resume;
    if (resumable) resume = partial.resumeFor(request.url);

    Exchange exchange;
    exchange.cancelled = [&task] { return task.isCancelled(); };
    DownloadAttempt attempt(task, partial, resumable, resume, trustedCertificates);
    if (!attempt.configure(exchange)) {
      fail(HttpError{ErrorCode::Unknown, "cannot create a transfer", 0});
      break;
    }
    Outcome outcome = run(exchange, waker.get());
    bool completed = outcome.code == CURLE_OK && !outcome.cancelled && !outcome.timedOut;
    // An empty body never reaches the body callback.
    if (completed && attempt.mode() == DownloadAttempt::Mode::Undecided) attempt.decide();
    attempt.closeFile();
    if (task.isCancelled()) break;  // cancel() has reported it

    if (!exchange.callbackError.empty()) {
      fail(HttpError{ErrorCode::Unknown, "the transfer stopped: " + exchange.callbackError,
                     static_cast<int>(outcome.status)});
      break;
    }
    if (attempt.tooLarge()) {
      // What came is not the file asked for; nothing of it is worth continuing.
      partial.discard();
      fail(HttpError{ErrorCode::DataLengthExceedsMaximum,
                     "the file is larger than " + std::to_string(*request.maxBytes) + " bytes",
                     static_cast<int>(outcome.status)});
      break;
    }
    if (attempt.fileError()) {
      fail(*attempt.fileError());
      break;
    }
    if (attempt.badRange()) {
      if (restarts-- > 0) {
        base::logWarning(kCurlHttpClientLog)
            << "the server sent another range of " << redactUrl(request.url)
            << "; starting again from zero";
        partial.discard();
        continue;
      }
      fail(HttpError{ErrorCode::BadServerResponse, "unexpected range in the answer",
                     static_cast<int>(outcome.status)});
      break;
    }
    if (outcome.timedOut) {
      if (timeoutRetries-- > 0) {
        base::logWarning(kCurlHttpClientLog)
            << "download of " << redactUrl(request.url) << " timed out; trying once more";
        continue;
      }
      fail(transportError(exchange, outcome));
      break;
    }
    if (outcome.code != CURLE_OK) {
      fail(transportError(exchange, outcome));
      break;
    }
    if (attempt.mode() == DownloadAttempt::Mode::Refused) {
      if (outcome.status == 416 && resume && restarts-- > 0) {
        partial.discard();
        continue;
      }
      fail(HttpError{ErrorCode::BadServerResponse, "HTTP status " + std::to_string(outcome.status),
                     static_cast<int>(outcome.status)});
      break;
    }
    if (attempt.length() && attempt.bytesRead() != *attempt.length()) {
      fail(HttpError{ErrorCode::NetworkConnectionLost, "the answer ended early", 0});
      break;
    }
    if (!base::files::rename(dataPath, request.destinationPath)) {
      fail(HttpError{ErrorCode::CannotMoveFile,
                     "cannot move the data to " + request.destinationPath, 0});
      break;
    }
    partial.forgetValidator();
    task.reportFinished();
    break;
  }
  // Without a partial-data path nothing of a stopped transfer is kept.
  if (!resumable && task.isCancelled()) partial.discard();
  task.setCancelHandler(nullptr);
}

}  // namespace

struct CurlHttpClient::Worker {
  std::thread thread;
  std::weak_ptr<DownloadTask> task;
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

CurlHttpClient::CurlHttpClient(std::string trustedCertificates)
    : trustedCertificates_(std::move(trustedCertificates)) {
  initCurlOnce();
}

CurlHttpClient::~CurlHttpClient() {
  std::vector<std::unique_ptr<Worker>> workers;
  {
    base::LockGuard lock(workersMutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) {
    if (auto task = worker->task.lock()) {
      task->detach();
      task->cancel();
    }
  }
  for (auto& worker : workers) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

void CurlHttpClient::reapFinishedWorkersLocked() {
  auto finished = std::stable_partition(workers_.begin(), workers_.end(),
                                        [](const auto& w) { return !w->finished->load(); });
  for (auto it = finished; it != workers_.end(); ++it) {
    if ((*it)->thread.joinable()) (*it)->thread.join();
  }
  workers_.erase(finished, workers_.end());
}

std::shared_ptr<DownloadTask> CurlHttpClient::startDownload(DownloadRequest request,
                                                            DownloadCallbacks callbacks) {
  auto task = std::make_shared<DownloadTask>(std::move(request), std::move(callbacks));
  auto worker = std::make_unique<Worker>();
  worker->task = task;
  worker->thread =
      std::thread([task, finished = worker->finished, certificates = trustedCertificates_] {
        try {
          runDownload(*task, certificates);
        } catch (const std::exception& e) {
          base::logError(kCurlHttpClientLog) << "download failed: " << e.what();
          task->reportFailure(HttpError{ErrorCode::Unknown, e.what(), 0});
        } catch (...) {
          task->reportFailure(HttpError{ErrorCode::Unknown, "unknown failure", 0});
        }
        finished->store(true);
      });
  base::LockGuard lock(workersMutex_);
  reapFinishedWorkersLocked();
  workers_.push_back(std::move(worker));
  return task;
}

HttpResponse CurlHttpClient::send(const HttpRequest& request) {
  HttpResponse response;
  if (request.url.empty()) {
    // A service without a configured address: its caller has said so once.
    response.error = HttpError{ErrorCode::Unknown, "no address is configured", 0};
    return response;
  }
  HttpHeaders headers = request.headers;
  if (request.ignoreCache) {
    headers.emplace_back("Cache-Control", "no-cache");
    headers.emplace_back("Pragma", "no-cache");
  }
  std::string body;
  const bool sendsBody = request.method == Method::Post || request.method == Method::Put;
  if (sendsBody) {
    if (request.compressBody) {
      auto compressed = base::zlib::gzipCompress(request.body);
      if (!compressed) {
        response.error = HttpError{ErrorCode::Unknown, "the body does not compress", 0};
        return response;
      }
      body = std::move(*compressed);
      headers.emplace_back("Content-Encoding", "gzip");
    } else {
      body = request.body;
    }
    // The body goes at once: no round trip for "100 Continue".
    headers.emplace_back("Expect", "");
  }
  Exchange exchange;
  const Patience patience{request.timeoutSeconds, request.minimumRate, request.minimumRatePeriod};
  if (!configure(exchange, request.url, patience, headers, trustedCertificates_)) {
    response.error = HttpError{ErrorCode::Unknown, "cannot create a transfer", 0};
    return response;
  }
  if (!request.followRedirects) curl_easy_setopt(exchange.easy, CURLOPT_FOLLOWLOCATION, 0L);
  if (request.method == Method::Head) curl_easy_setopt(exchange.easy, CURLOPT_NOBODY, 1L);
  if (sendsBody) {
    curl_easy_setopt(exchange.easy, CURLOPT_POST, 1L);
    if (request.method == Method::Put)
      curl_easy_setopt(exchange.easy, CURLOPT_CUSTOMREQUEST, "PUT");
    curl_easy_setopt(exchange.easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(exchange.easy, CURLOPT_POSTFIELDS, body.data());
  }
  // An answer whose announced length is over the limit ends with its headers.
  curl_easy_setopt(exchange.easy, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(request.maxBodyBytes));
  bool tooLarge = false;
  bool sinkRefused = false;
  std::uint64_t bodyBytes = 0;
  exchange.onBody = [&](const char* data, std::size_t n) -> std::size_t {
    if (bodyBytes + n > request.maxBodyBytes) {
      tooLarge = true;
      return 0;
    }
    if (bodyBytes == 0) {
      curl_off_t length = -1;
      curl_easy_getinfo(exchange.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      // An answer that announces more than the limit is refused at once,
      // not read up to the limit first.
      if (length > 0 && static_cast<std::uint64_t>(length) > request.maxBodyBytes) {
        tooLarge = true;
        return 0;
      }
      if (length > 0 && !request.bodySink) response.body.reserve(static_cast<std::size_t>(length));
    }
    bodyBytes += n;
    if (request.bodySink) {
      if (request.bodySink(std::string_view(data, n))) return n;
      sinkRefused = true;
      return 0;
    }
    response.body.append(data, n);
    return n;
  };
  Outcome outcome = run(exchange, nullptr);
  if (outcome.code == CURLE_FILESIZE_EXCEEDED) tooLarge = true;
  response.status = static_cast<int>(outcome.status);
  response.headers = std::move(exchange.responseHeaders);
  if (!exchange.callbackError.empty()) {
    response.error = HttpError{ErrorCode::Unknown,
                               "the exchange stopped: " + exchange.callbackError, response.status};
  } else if (sinkRefused) {
    response.error = HttpError{ErrorCode::Unknown, "the body could not be kept", response.status};
  } else if (tooLarge) {
    response.error =
        HttpError{ErrorCode::DataLengthExceedsMaximum,
                  "the answer is larger than " + std::to_string(request.maxBodyBytes) + " bytes",
                  response.status};
  } else if (outcome.timedOut || outcome.code != CURLE_OK) {
    response.error = transportError(exchange, outcome);
    response.error->status = response.status;
  } else if (!request.followRedirects && isRedirect(response.status)) {
    // The address it names is not logged: it may carry the request's query.
    response.error = HttpError{ErrorCode::BadServerResponse,
                               "the server answered with a redirect (HTTP " +
                                   std::to_string(response.status) + "), which is not followed",
                               response.status};
    response.body.clear();
  }
  if (response.error) {
    base::logWarning(kCurlHttpClientLog)
        << "request to " << redactUrl(request.url) << " failed: " << response.error->message;
  }
  return response;
}

ErrorCode CurlHttpClient::errorCodeForTransferFailure(int curlCode, int osErrno,
                                                      bool networkInterfaceUp) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
      return ErrorCode::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ErrorCode::UnsupportedURL;
    case CURLE_URL_MALFORMAT:
      return ErrorCode::BadURL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return networkInterfaceUp ? ErrorCode::CannotFindHost : ErrorCode::NotConnectedToInternet;
    case CURLE_COULDNT_CONNECT:
      if (!networkInterfaceUp || osErrno == ENETUNREACH || osErrno == ENETDOWN) {
        return ErrorCode::NotConnectedToInternet;
      }
      return ErrorCode::CannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
      return ErrorCode::TimedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return ErrorCode::NetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
      return ErrorCode::TooManyRedirects;
    case CURLE_WRITE_ERROR:
      return ErrorCode::CannotWriteToFile;
    case CURLE_ABORTED_BY_CALLBACK:
      return ErrorCode::Cancelled;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return ErrorCode::SecureConnectionFailed;
    case CURLE_WEIRD_SERVER_REPLY:
      return ErrorCode::BadServerResponse;
    default:
      return ErrorCode::Unknown;
  }
}

bool CurlHttpClient::hasActiveNetworkInterface() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return true;  // cannot tell: do not claim "offline"
  bool found = false;
  for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
    if (!it->ifa_addr) continue;
    int family = it->ifa_addr->sa_family;
    bool up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
    found = up && !(it->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace net
