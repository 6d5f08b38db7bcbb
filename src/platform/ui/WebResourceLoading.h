#pragma once

// Private to the view kit: what a web view fetches for its pages besides
// their text (stylesheets and pictures), and where the pictures are kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/ui/Types.h"

namespace ui {

// Pictures and the URLs that gave none, by resolved URL, within a budget of
// bytes. A page reads it while it is laid out (on a worker) and drawn (main
// thread); the view adds what arrives. A small picture is kept as its file,
// a few times smaller than its pixels, and decoded again when it is drawn:
// the decoded copies of those drawn last are kept within a budget of their
// own. Larger pictures are kept decoded. Pictures are handed out as shared
// values (no pixels copied). Any thread.
class WebPictureStore {
 public:
  // Bytes kept at most, over all pictures: the files of those kept as files,
  // the pixels of the others.
  static constexpr std::size_t kDefaultByteBudget = 64u * 1024 * 1024;
  // Pixels of pictures kept as files, decoded again to be drawn, kept at
  // most: a few screens' worth.
  static constexpr std::size_t kDefaultDecodedBudget = 16u * 1024 * 1024;
  // A picture of at most this many pixels, shown at its own size, is kept as
  // its file (decoding it again takes a millisecond or two).
  static constexpr std::int64_t kMostPixelsKeptAsFile = 1024LL * 1024;

  explicit WebPictureStore(std::size_t byteBudget = kDefaultByteBudget,
                           std::size_t decodedBudget = kDefaultDecodedBudget);

  // The picture, or a null image when there is none (not fetched yet, failed
  // or dropped). A picture kept as its file is decoded here when no decoded
  // copy is kept.
  Image picture(const std::string& url) const;
  // Whether the store has the picture, and its size in points (zero when it
  // has none), without decoding it.
  bool hasPicture(const std::string& url) const;
  Size pictureSize(const std::string& url) const;
  // True when the URL has its answer here: a picture or a failure. The
  // picture counts as used by the current page.
  bool hasAnswer(const std::string& url);

  // Keeps a decoded picture, as used by the current page or (`usedByPage`
  // false) by none. Pictures that the current page does not use make room,
  // those of the oldest page first; false (nothing kept) when the picture
  // still does not fit.
  bool add(const std::string& url, const Image& picture, bool usedByPage = true);
  // Whether a picture decoded from `file` is kept as the file: a small one
  // whose file is much smaller than its pixels.
  static bool keepsAsFile(const Image& decoded, std::string_view file);
  // Keeps such a picture as its file, which decodePagePicture(file,
  // maxPixelWidth) decodes to a picture of `size` points.
  bool addFile(const std::string& url, std::string file, double maxPixelWidth, const Size& size,
               bool usedByPage = true);
  // Remembers that the URL gave no picture (not found, not a picture, too
  // large), so that no later page asks for it again.
  void addFailure(const std::string& url);
  // A new page is being loaded: pictures it does not use again may make
  // room for its own.
  void beginPage();

  // The bytes counted against the budget, and the pictures kept.
  std::size_t bytes() const;
  std::size_t count() const;
  // The pixels of the decoded copies of pictures kept as files.
  std::size_t decodedCopyBytes() const;

 private:
  struct Entry {
    Image picture;  // null for a picture kept as its file
    std::shared_ptr<const std::string> file;
    double maxPixelWidth = 0;
    Size size;
    std::size_t bytes = 0;
    std::uint64_t page = 0;  // the last page that used it
  };
  struct DecodedCopy {
    Image picture;
    std::uint64_t lastUse = 0;
  };
  bool keep(const std::string& url, Entry entry, bool usedByPage);
  void dropDecodedCopy(const std::string& url) const ORV_REQUIRES(mutex_);

  const std::size_t byteBudget_;
  const std::size_t decodedBudget_;
  mutable base::Mutex mutex_;  // guards everything below
  std::unordered_map<std::string, Entry> pictures_ ORV_GUARDED_BY(mutex_);
  std::unordered_set<std::string> failures_ ORV_GUARDED_BY(mutex_);
  std::size_t bytes_ ORV_GUARDED_BY(mutex_) = 0;
  std::uint64_t page_ ORV_GUARDED_BY(mutex_) = 1;
  // Decoded copies of pictures kept as files, the least recently drawn
  // dropped first.
  mutable std::unordered_map<std::string, DecodedCopy> decoded_ ORV_GUARDED_BY(mutex_);
  mutable std::size_t decodedBytes_ ORV_GUARDED_BY(mutex_) = 0;
  mutable std::uint64_t uses_ ORV_GUARDED_BY(mutex_) = 0;
};

// Runs the web views' fetches (pages' stylesheets and pictures) on threads
// of their own, so that a server that never answers holds none of the
// process's shared queues. A handful of threads, started on first use and
// joined at process exit; work still queued then is dropped. Any thread.
void dispatchWebFetch(std::function<void()> task);

// The stylesheets that a page's <link rel="stylesheet" href> elements name,
// resolved against its <base href> or `pageURL`, in document order: a scan of
// the tags, without a parse, so that they can be fetched before it.
// Comments and the text of scripts and style elements are skipped.
std::vector<std::string> linkedStylesheets(std::string_view html, const std::string& pageURL);
// The pictures of img elements in `html` that give no width or no height,
// resolved against `base`, in document order, each once: a scan of the
// tags, as above. Such a picture may give its box the size it lays out at.
std::vector<std::string> picturesWithoutSize(std::string_view html, const std::string& base);

// A picture of a page decoded no larger than it can be shown: at most
// `maxPixelWidth` pixels wide, scaled down keeping its aspect, with its size
// in points unchanged, so that the page lays out as with the original. Null
// for what is not a PNG or JPEG and for pictures over
// WebView::kMaxImagePixels. Any thread.
Image decodePagePicture(std::string_view bytes, double maxPixelWidth);

// Notes `bytes` of pixels decoded off the main thread: each time pictures of
// a few megabytes in all have been decoded, the memory their fetching and
// decoding freed goes back to the system (see returnFreedMemory()). Any
// thread.
void pictureDecoded(std::size_t bytes);
// The bytes of a picture's pixels.
std::size_t pictureBytes(const Image& picture);

}  // namespace ui
