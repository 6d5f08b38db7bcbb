// orvane-fetch: downloads one file over HTTP(S) with a progress line. The data
// of an interrupted run is kept in "<DEST>.part" (with its validator beside
// it), and the next run for the same address continues it.
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/DownloadTask.h"

namespace {

// Set in the signal handler and read by the timer in run(), so a signal only leaves a mark here
// and the cancelling happens on the run loop.
std::atomic<bool> interrupted{false};

void onSignal(int) {
  interrupted = true;
}

void usage() {
  std::fprintf(stderr,
               "usage: orvane-fetch [--timeout SECONDS] [--max-bytes N] URL DEST\n"
               "  Downloads URL to DEST; run it again after an interruption to continue.\n"
               "  --max-bytes N  refuse a file larger than N bytes (stops the moment it is)\n");
}

// Decimal megabytes: 1550000 bytes give "1.6" or "1.5" by rounding, 25000000 give "25.0".
std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1000000.0);
  return text;
}

// The byte counts of a continued download cover only the current response, so the resumed part is
// added to both sides: 30 MB kept, 10 of 70 MB read shows "40.0 of 100.0 MB (40%)". The carriage
// return rewrites the same line, and the trailing blanks cover what a longer text left behind.
void printProgress(const net::DownloadProgress& progress) {
  const std::uint64_t done = progress.resumedFrom + progress.bytesRead;
  if (progress.responseLength) {
    const std::uint64_t total = progress.resumedFrom + *progress.responseLength;
    // An empty file counts as complete, which avoids dividing zero by zero.
    const double percent =
        total ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100.0;
    std::fprintf(stderr, "\r%s of %s MB (%.0f%%)   ", megabytes(done).c_str(),
                 megabytes(total).c_str(), percent);
  } else {
    std::fprintf(stderr, "\r%s MB   ", megabytes(done).c_str());
  }
  std::fflush(stderr);
}

int run(int argc, char** argv) {
  base::CommandLine commandLine(argc, argv, {"help"});
  if (!commandLine.error().empty() || commandLine.has("help") ||
      commandLine.positional().size() != 2) {
    if (!commandLine.error().empty()) {
      std::fprintf(stderr, "orvane-fetch: %s\n", commandLine.error().c_str());
    }
    usage();
    return commandLine.has("help") ? 0 : 2;
  }
  double timeout = 180.0;
  if (auto value = commandLine.value("timeout")) {
    try {
      timeout = std::stod(*value);
    } catch (const std::exception&) {
      // Text that is no number, or one out of range, becomes 0 and falls into the check below.
      timeout = 0;
    }
    // Written as a negation so that NaN, which std::stod accepts, is refused along with zero and
    // negative values.
    if (!(timeout > 0)) {
      std::fprintf(stderr, "orvane-fetch: --timeout needs a positive number of seconds\n");
      return 2;
    }
  }
  std::optional<std::uint64_t> maxBytes;
  // Without the option maxBytes stays empty, which is different from a limit of 0.
  if (commandLine.value("max-bytes")) {
    const auto value = commandLine.wholeNumber("max-bytes");
    if (!value || *value < 0) {
      std::fprintf(stderr, "orvane-fetch: --max-bytes needs a whole number of bytes\n");
      return 2;
    }
    maxBytes = static_cast<std::uint64_t>(*value);
  }
  base::RunLoop::bindMainToCurrentThread();
  base::RunLoop& loop = base::RunLoop::main();

  net::DownloadRequest request;
  request.url = commandLine.positional()[0];
  request.destinationPath = commandLine.positional()[1];
  request.partialDataPath = request.destinationPath + ".part";
  request.timeoutSeconds = timeout;
  request.maxBytes = maxBytes;

  // The callbacks below hold references to these locals, which is sound because run() stays in
  // loop.run() until one of them stops the loop.
  int status = 1;
  bool announcedResume = false;
  net::DownloadCallbacks callbacks;
  callbacks.progress = [&](const net::DownloadProgress& progress) {
    if (progress.resumedFrom > 0 && !announcedResume) {
      std::fprintf(stderr, "continuing after %s MB\n", megabytes(progress.resumedFrom).c_str());
      announcedResume = true;
    }
    printProgress(progress);
  };
  callbacks.finished = [&] {
    std::fprintf(stderr, "\ndone: %s\n", request.destinationPath.c_str());
    status = 0;
    loop.stop();
  };
  callbacks.failed = [&](const net::HttpError& error) {
    if (error.code == net::ErrorCode::Cancelled) {
      std::fprintf(stderr, "\ninterrupted; run again to continue\n");
      // 130 is the shell's usual code for a program ended by Ctrl-C (128 + 2); SIGTERM ends here
      // with the same code.
      status = 130;
    } else {
      std::fprintf(stderr, "\norvane-fetch: %s\n", error.message.c_str());
      status = 1;
    }
    loop.stop();
  };

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  net::CurlHttpClient client;
  auto task = client.startDownload(request, callbacks);
  // Polls the flag five times a second. Cancelling does not stop the loop itself: the failed
  // callback does, after setting the exit code.
  loop.addTimer(0.2, true, [&] {
    if (interrupted) task->cancel();
  });
  loop.run();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-fetch", [&] { return run(argc, argv); });
}
