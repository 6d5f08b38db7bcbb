#include "platform/ui/WebResourceLoading.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <pthread.h>

#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"
#include "platform/gfx/PixelMemory.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebView.h"

namespace ui {

namespace {

std::string asciiLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An attribute value as the HTML parser reads it, for the few character
// references a URL may carry.
std::string attributeText(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&') {
      const std::size_t end = raw.find(';', i);
      const std::string_view name =
          end == std::string_view::npos ? std::string_view() : raw.substr(i + 1, end - i - 1);
      long code = -1;
      if (name == "amp")
        code = '&';
      else if (name == "quot")
        code = '"';
      else if (name == "apos")
        code = '\'';
      else if (name == "lt")
        code = '<';
      else if (name == "gt")
        code = '>';
      else if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        char* stop = nullptr;
        code = digits.empty() ? -1 : std::strtol(digits.c_str(), &stop, hex ? 16 : 10);
        if (!stop || *stop) code = -1;
      }
      if (code > 0 && code < 0x80) {
        text += static_cast<char>(code);
        i = end;
        continue;
      }
    }
    text += raw[i];
  }
  return text;
}

// Pictures above this many pixels (16 MB decoded) are decoded one at a time.
constexpr std::int64_t kLargePicturePixels = 4LL * 1000 * 1000;

// Width and height from a PNG's or JPEG's header; zero when unknown.
struct HeaderSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixels() const { return width * height; }
};

HeaderSize headerSize(std::string_view bytes) {
  switch (gfx::sniffImageFormat(bytes)) {
    case gfx::ImageFormat::Png: {
      const gfx::PngHeader header = gfx::readPngHeader(bytes);
      return header.ok() ? HeaderSize{header.width, header.height} : HeaderSize{};
    }
    case gfx::ImageFormat::Jpeg: {
      const auto properties = gfx::readJpegProperties(bytes);
      if (!properties) return {};
      return {properties->value("PixelWidth", std::int64_t{0}),
              properties->value("PixelHeight", std::int64_t{0})};
    }
    case gfx::ImageFormat::Unknown:
      break;
  }
  return {};
}

std::size_t decodedBytes(const Image& picture) {
  return static_cast<std::size_t>(picture.bytesPerRow()) *
         static_cast<std::size_t>(picture.height());
}

// The threads behind dispatchWebFetch(). Twice the pictures a view fetches at
// once, so that a page loaded while the last one's fetches still wait on a
// silent server has threads of its own.
class WebFetchPool {
 public:
  static WebFetchPool& instance() {
    static WebFetchPool pool;
    return pool;
  }

  ~WebFetchPool() {
    {
      base::LockGuard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void dispatch(std::function<void()> task) {
    {
      base::LockGuard lock(mutex_);
      if (stopping_) return;
      tasks_.push_back(std::move(task));
      if (threads_.empty()) {
        for (int i = 0; i < kThreads; ++i) {
          threads_.emplace_back([this] { work(); });
          pthread_setname_np(threads_.back().native_handle(), "web-fetch");
        }
      }
    }
    ready_.notify_one();
  }

 private:
  static constexpr int kThreads = 8;

  void work() {
    for (;;) {
      std::function<void()> task;
      {
        base::UniqueLock lock(mutex_);
        lock.wait(ready_, [this]() ORV_REQUIRES(mutex_) { return stopping_ || !tasks_.empty(); });
        if (stopping_) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      try {
        task();
      } catch (const std::exception& e) {
        base::logError("ui.webview") << "web fetch ended with an exception: " << e.what();
      } catch (...) {
        base::logError("ui.webview") << "web fetch ended with an unknown exception";
      }
    }
  }

  base::Mutex mutex_;  // guards the queue, the threads and the stop flag
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_ ORV_GUARDED_BY(mutex_);
  std::vector<std::thread> threads_ ORV_GUARDED_BY(mutex_);
  bool stopping_ ORV_GUARDED_BY(mutex_) = false;
};

}  // namespace

WebPictureStore::WebPictureStore(std::size_t byteBudget, std::size_t decodedBudget)
    : byteBudget_(byteBudget), decodedBudget_(decodedBudget) {}

Image WebPictureStore::picture(const std::string& url) const {
  std::shared_ptr<const std::string> file;
  double maxPixelWidth = 0;
  {
    base::LockGuard lock(mutex_);
    const auto it = pictures_.find(url);
    if (it == pictures_.end()) return Image();
    if (!it->second.file) return it->second.picture;
    if (const auto copy = decoded_.find(url); copy != decoded_.end()) {
      copy->second.lastUse = ++uses_;
      return copy->second.picture;
    }
    file = it->second.file;
    maxPixelWidth = it->second.maxPixelWidth;
  }
  // Decoded outside the lock, so that a layout on another thread reads sizes
  // meanwhile.
  const Image decoded = decodePagePicture(*file, maxPixelWidth);
  const std::size_t size = decodedBytes(decoded);
  base::LockGuard lock(mutex_);
  // Kept while the store still holds that file (not dropped or replaced
  // meanwhile) and the copy fits.
  const auto it = pictures_.find(url);
  if (decoded.isNull() || it == pictures_.end() || it->second.file != file ||
      size > decodedBudget_) {
    return decoded;
  }
  if (const auto copy = decoded_.find(url); copy != decoded_.end()) {
    copy->second.lastUse = ++uses_;
    return copy->second.picture;
  }
  while (decodedBytes_ + size > decodedBudget_ && !decoded_.empty()) {
    const auto oldest = std::min_element(
        decoded_.begin(), decoded_.end(),
        [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    decodedBytes_ -= decodedBytes(oldest->second.picture);
    decoded_.erase(oldest);
  }
  decoded_.emplace(url, DecodedCopy{decoded, ++uses_});
  decodedBytes_ += size;
  return decoded;
}

bool WebPictureStore::hasPicture(const std::string& url) const {
  base::LockGuard lock(mutex_);
  return pictures_.count(url) > 0;
}

Size WebPictureStore::pictureSize(const std::string& url) const {
  base::LockGuard lock(mutex_);
  const auto it = pictures_.find(url);
  return it == pictures_.end() ? Size() : it->second.size;
}

bool WebPictureStore::hasAnswer(const std::string& url) {
  base::LockGuard lock(mutex_);
  if (failures_.count(url)) return true;
  const auto it = pictures_.find(url);
  if (it == pictures_.end()) return false;
  it->second.page = page_;
  return true;
}

bool WebPictureStore::add(const std::string& url, const Image& picture, bool usedByPage) {
  if (picture.isNull()) return false;
  return keep(url, Entry{picture, nullptr, 0, picture.size(), decodedBytes(picture), 0},
              usedByPage);
}

bool WebPictureStore::keepsAsFile(const Image& decoded, std::string_view file) {
  // Quick to decode again: the file's own pixels are few.
  const std::int64_t filePixels = headerSize(file).pixels();
  return !decoded.isNull() && filePixels > 0 && filePixels <= kMostPixelsKeptAsFile &&
         file.size() * 2 <= decodedBytes(decoded);
}

bool WebPictureStore::addFile(const std::string& url, std::string file, double maxPixelWidth,
                              const Size& size, bool usedByPage) {
  if (file.empty()) return false;
  const std::size_t bytes = file.size();
  return keep(url,
              Entry{Image(), std::make_shared<const std::string>(std::move(file)), maxPixelWidth,
                    size, bytes, 0},
              usedByPage);
}

void WebPictureStore::dropDecodedCopy(const std::string& url) const {
  if (const auto copy = decoded_.find(url); copy != decoded_.end()) {
    decodedBytes_ -= decodedBytes(copy->second.picture);
    decoded_.erase(copy);
  }
}

bool WebPictureStore::keep(const std::string& url, Entry entry, bool usedByPage) {
  base::LockGuard lock(mutex_);
  if (const auto it = pictures_.find(url); it != pictures_.end()) {
    bytes_ -= it->second.bytes;
    dropDecodedCopy(url);
    pictures_.erase(it);
  }
  while (bytes_ + entry.bytes > byteBudget_) {
    // The picture used by the oldest page; those of the current one stay.
    auto oldest = pictures_.end();
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
      if (it->second.page < page_ &&
          (oldest == pictures_.end() || it->second.page < oldest->second.page)) {
        oldest = it;
      }
    }
    if (oldest == pictures_.end()) {
      base::logWarning("ui.webview") << "picture not kept: the pictures of the page fill "
                                     << byteBudget_ / (1024 * 1024) << " MB";
      return false;
    }
    bytes_ -= oldest->second.bytes;
    dropDecodedCopy(oldest->first);
    pictures_.erase(oldest);
  }
  failures_.erase(url);
  entry.page = usedByPage ? page_ : page_ - 1;
  bytes_ += entry.bytes;
  pictures_[url] = std::move(entry);
  return true;
}

void WebPictureStore::addFailure(const std::string& url) {
  base::LockGuard lock(mutex_);
  if (!pictures_.count(url)) failures_.insert(url);
}

void WebPictureStore::beginPage() {
  base::LockGuard lock(mutex_);
  ++page_;
}

std::size_t WebPictureStore::bytes() const {
  base::LockGuard lock(mutex_);
  return bytes_;
}

std::size_t WebPictureStore::count() const {
  base::LockGuard lock(mutex_);
  return pictures_.size();
}

std::size_t WebPictureStore::decodedCopyBytes() const {
  base::LockGuard lock(mutex_);
  return decodedBytes_;
}

void dispatchWebFetch(std::function<void()> task) {
  WebFetchPool::instance().dispatch(std::move(task));
}

namespace {

// Reads the tags of a page's text in order, without a parse: each tag that
// `wanted` names is handed to `visit` with its attributes (names in lower
// case, values with their character references read). Comments and the
// text of scripts and style elements are skipped.
void scanTags(
    std::string_view html, const std::function<bool(const std::string&)>& wanted,
    const std::function<void(const std::string&, std::map<std::string, std::string>&)>& visit) {
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    ++i;
    std::size_t nameEnd = i;
    while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) {
      ++nameEnd;
    }
    const std::string tag = asciiLower(std::string(html.substr(i, nameEnd - i)));
    if (tag.empty()) continue;
    // Other tags are only read past (a quoted value may hold a ">").
    const bool keep = wanted(tag);
    std::map<std::string, std::string> attributes;
    std::size_t p = nameEnd;
    while (p < html.size() && html[p] != '>') {
      if (isSpace(html[p]) || html[p] == '/') {
        ++p;
        continue;
      }
      const std::size_t nameStart = p;
      while (p < html.size() && !isSpace(html[p]) && html[p] != '=' && html[p] != '>' &&
             html[p] != '/') {
        ++p;
      }
      std::string name = asciiLower(std::string(html.substr(nameStart, p - nameStart)));
      while (p < html.size() && isSpace(html[p])) ++p;
      std::string value;
      if (p < html.size() && html[p] == '=') {
        ++p;
        while (p < html.size() && isSpace(html[p])) ++p;
        if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
          const std::size_t close = html.find(html[p], p + 1);
          if (close == std::string_view::npos) {
            p = html.size();  // an unended value: the page ends here
            break;
          }
          if (keep) value = attributeText(html.substr(p + 1, close - p - 1));
          p = close + 1;
        } else {
          const std::size_t start = p;
          while (p < html.size() && !isSpace(html[p]) && html[p] != '>') ++p;
          if (keep) value = attributeText(html.substr(start, p - start));
        }
      }
      if (keep) attributes.emplace(std::move(name), std::move(value));
    }
    if (p >= html.size()) break;
    i = p;
    if (tag == "script" || tag == "style") {
      // Raw text up to the element's end tag, in any case.
      std::size_t end = i;
      while ((end = html.find("</", end)) != std::string_view::npos &&
             asciiLower(std::string(html.substr(end + 2, tag.size()))) != tag) {
        end += 2;
      }
      if (end == std::string_view::npos) break;
      i = end;
    } else if (keep) {
      visit(tag, attributes);
    }
  }
}

}  // namespace

std::vector<std::string> linkedStylesheets(std::string_view html, const std::string& pageURL) {
  std::vector<std::string> hrefs;
  std::optional<std::string> base;
  scanTags(
      html, [](const std::string& tag) { return tag == "link" || tag == "base"; },
      [&](const std::string& tag, std::map<std::string, std::string>& attributes) {
        if (tag == "base" && !base && attributes.count("href")) {
          base = resolveURL(pageURL, attributes["href"]);
        } else if (tag == "link" && asciiLower(attributes["rel"]) == "stylesheet" &&
                   !attributes["href"].empty()) {
          hrefs.push_back(attributes["href"]);
        }
      });
  std::vector<std::string> sheets;
  for (const auto& href : hrefs) {
    std::string url = resolveURL(base.value_or(pageURL), href);
    if (std::find(sheets.begin(), sheets.end(), url) == sheets.end()) {
      sheets.push_back(std::move(url));
    }
  }
  return sheets;
}

std::vector<std::string> picturesWithoutSize(std::string_view html, const std::string& base) {
  std::vector<std::string> pictures;
  scanTags(
      html, [](const std::string& tag) { return tag == "img"; },
      [&](const std::string&, std::map<std::string, std::string>& attributes) {
        const auto src = attributes.find("src");
        if (src == attributes.end() || src->second.empty() ||
            (attributes.count("width") && attributes.count("height"))) {
          return;
        }
        std::string url = resolveURL(base, src->second);
        if (std::find(pictures.begin(), pictures.end(), url) == pictures.end()) {
          pictures.push_back(std::move(url));
        }
      });
  return pictures;
}

Image decodePagePicture(std::string_view bytes, double maxPixelWidth) {
  // A large picture takes many times its final size while it is decoded:
  // one at a time, so that pictures fetched together cannot add that up.
  static base::Mutex largeDecodeMutex;
  // So does one decoded whole into pixel memory to be kept smaller: its
  // full-size pixels are there only for the moment of its scaling, and two
  // such moments together would add up.
  static base::Mutex scaledDecodeMutex;
  std::optional<base::MutexLock> oneAtATime;
  const HeaderSize header = headerSize(bytes);
  if (header.pixels() > kLargePicturePixels) {
    oneAtATime.emplace(largeDecodeMutex);
  } else if (maxPixelWidth >= 1 && static_cast<double>(header.width) > maxPixelWidth &&
             static_cast<std::size_t>(header.pixels()) * 4 >= gfx::kPooledPixelBytes) {
    oneAtATime.emplace(scaledDecodeMutex);
  }
  // The whole picture and the steps of its scaling are dropped here: their
  // blocks of pixel memory would otherwise keep their pages while no other
  // picture of their size comes.
  const gfx::PixelPagesNotKept oneUse;
  // A JPEG much wider than it can be shown comes out of its decoder already
  // smaller, so that far fewer pixels are decoded and scaled.
  Image picture = gfx::decodeImageForWidth(bytes, WebView::kMaxImagePixels, maxPixelWidth);
  const Size points = picture.size();
  if (picture.isNull() || maxPixelWidth < 1 || points.width <= maxPixelWidth) return picture;
  const Size pixels(std::floor(maxPixelWidth),
                    std::max(1.0, std::round(points.height * maxPixelWidth / points.width)));
  Image smaller =
      gfx::resizedImageInterpolationQuality(picture, pixels, gfx::InterpolationQuality::Medium);
  if (smaller.isNull()) return picture;
  return smaller.withScaleAndOrientation(smaller.width() / points.width, smaller.orientation());
}

std::size_t pictureBytes(const Image& picture) {
  return decodedBytes(picture);
}

void pictureDecoded(std::size_t bytes) {
  // Pictures are decoded by several threads, each freeing into an arena of
  // its own, between the pictures kept: returned at this pace, the waste
  // stays within a few pictures' worth.
  constexpr std::size_t kBytesBetweenReturns = 4u * 1024 * 1024;
  static std::atomic<std::size_t> decoded{0};
  const std::size_t before = decoded.fetch_add(bytes, std::memory_order_relaxed);
  if (before / kBytesBetweenReturns != (before + bytes) / kBytesBetweenReturns) {
    returnFreedMemory();
  }
}

}  // namespace ui
