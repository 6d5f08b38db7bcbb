// Throughput of the download road: a file fetched over loopback by the HTTP
// client (to disk with callbacks on the main run loop, and into memory), and
// an archive unpacked through the staging directory. The peer is a bare
// socket that writes one prepared answer, so that the client is what is measured.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "catalogue/ZipTestArchive.h"
#include "catalogue/download/ORVArchiveUnpacker.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/support/TestHttpServer.h"

namespace {

// mkdtemp replaces the X's in place, so the pattern must be a writable array, and after a
// successful call it holds the path of the new directory.
std::string makeScratch() {
  char pattern[] = "/tmp/orv-download-bench-XXXXXX";
  return mkdtemp(pattern) ? pattern : "/tmp";
}

// Answers every connection on 127.0.0.1 with the same whole file.
class BlastServer {
 public:
  // Everything serve() reads is ready before the thread starts. The socket already listens by
  // then, so a client that connects as soon as the constructor returns waits in the backlog.
  explicit BlastServer(std::size_t size) {
    body_ = orvtest::TestHttpServer::patternBody(size);
    // The length is that of body_, and the connection is announced as closing because serve()
    // gives one answer per connection.
    header_ = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
              "\r\nETag: \"b\"\r\nConnection: close\r\n\r\n";
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 8);
    // The port was left at zero for bind, so the system picks a free one; getsockname reads it
    // back for url().
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~BlastServer() {
    // Set before the shutdown, so that serve() sees it if it is between two connections. On Linux
    // the shutdown also wakes a blocked accept, which then fails and lets the join below return.
    stopping_ = true;
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/map.zip"; }

 private:
  // Handles one connection at a time on thread_. The request is read but not interpreted, so any
  // path or method gets the same answer.
  void serve() {
    while (!stopping_) {
      int client = ::accept(socket_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // The blank line that ends the headers may be split between two reads, so the search covers
      // all the text gathered so far.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      writeAll(client, header_);
      writeAll(client, body_);
      ::close(client);
    }
  }
  // A write may accept only part of the data, as is likely with a body of many megabytes, so the
  // loop resumes at the first unsent byte. An error ends it early.
  static void writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  std::string header_;
  std::string body_;
  int socket_ = -1;
  int port_ = 0;
  // Written by the destroying thread while serve() reads it on its own, hence atomic.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

void BM_DownloadToDisk(benchmark::State& state) {
  base::RunLoop::bindMainToCurrentThread();
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
  BlastServer server(size);
  net::CurlHttpClient client;
  const std::string scratch = makeScratch();
  for (auto _ : state) {
    bool ended = false;
    net::DownloadCallbacks callbacks;
    callbacks.finished = [&] { ended = true; };
    // A failure sets the flag too, so the wait below ends at once instead of running to its limit.
    callbacks.failed = [&](const net::HttpError&) { ended = true; };
    callbacks.progress = [](const net::DownloadProgress& p) {
      benchmark::DoNotOptimize(p.bytesRead);
    };
    net::DownloadRequest request;
    request.url = server.url();
    request.destinationPath = scratch + "/map.zip";
    request.partialDataPath = scratch + "/resume/map.zip";
    auto task = client.startDownload(request, callbacks);
    base::RunLoop::main().runUntil([&] { return ended; }, 120.0);
  }
  // With the argument 32, each iteration counts 33,554,432 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  base::files::removeAll(scratch);
}
// Measured in wall time, because processor time of this thread would miss the waiting on the
// socket.
BENCHMARK(BM_DownloadToDisk)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadIntoMemory(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
  BlastServer server(size);
  net::CurlHttpClient client;
  for (auto _ : state) {
    net::HttpRequest request = net::HttpRequest::get(server.url(), 60);
    // Twice the body's size, so the limit is never what ends the transfer.
    request.maxBodyBytes = size * 2;
    benchmark::DoNotOptimize(client.send(request).body.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ReadIntoMemory)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnpackArchive(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string scratch = makeScratch();
  std::vector<cataloguetest::ZipEntry> files;
  for (int i = 0; i < entries; ++i) {
    // The index is both part of the name and the pattern's seed, so the entries have distinct
    // paths.
    files.push_back({"wikipedia_7_en/page" + std::to_string(i) + ".html",
                     orvtest::TestHttpServer::patternBody(16 * 1024, static_cast<unsigned>(i)),
                     false, false});
  }
  const std::string archive = scratch + "/articles.zip";
  cataloguetest::writeZip(archive, files);
  for (auto _ : state) {
    ORVArchiveUnpacker unpacker;
    unpacker.unzipOpenFile(archive);
    benchmark::DoNotOptimize(
        unpacker.unzipFileToOverWriteSkipBackupFlag(scratch + "/target", true, false));
    unpacker.unzipCloseFile();
    // Removing the unpacked tree is not timed, and each iteration starts without a target
    // directory.
    state.PauseTiming();
    base::files::removeAll(scratch + "/target");
    state.ResumeTiming();
  }
  // Counts unpacked bytes, not the archive's size: 1000 entries give 16,384,000 per iteration. The
  // cast comes first so that the whole product is computed in 64 bits.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * entries * 16 * 1024);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
  base::files::removeAll(scratch);
}
BENCHMARK(BM_UnpackArchive)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
