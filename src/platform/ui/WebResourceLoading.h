#pragma once

// Private to the view kit: what a web view fetches for its pages besides
// their text (stylesheets and pictures), and where the pictures are kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/ui/Types.h"

namespace ui {

// Decoded pictures and the URLs that gave none, by resolved URL, within a
// budget of decoded bytes. A page reads it while it is laid out (on a worker)
// and drawn (main thread); the view adds what arrives. Pictures are handed
// out as shared values (no pixels copied). Any thread.
class WebPictureStore {
 public:
  // Decoded bytes kept at most, over all pictures.
  static constexpr std::size_t kDefaultByteBudget = 64u * 1024 * 1024;

  explicit WebPictureStore(std::size_t byteBudget = kDefaultByteBudget);

  // The picture, or a null image when there is none (not fetched yet, failed
  // or dropped).
  Image picture(const std::string& url) const;
  // True when the URL has its answer here: a picture or a failure. The
  // picture counts as used by the current page.
  bool hasAnswer(const std::string& url);

  // Keeps a decoded picture, as used by the current page or (`usedByPage`
  // false) by none. Pictures that the current page does not use make room,
  // those of the oldest page first; false (nothing kept) when the picture
  // still does not fit.
  bool add(const std::string& url, const Image& picture, bool usedByPage = true);
  // Remembers that the URL gave no picture (not found, not a picture, too
  // large), so that no later page asks for it again.
  void addFailure(const std::string& url);
  // A new page is being loaded: pictures it does not use again may make
  // room for its own.
  void beginPage();

  std::size_t bytes() const;
  std::size_t count() const;

 private:
  struct Entry {
    Image picture;
    std::size_t bytes = 0;
    std::uint64_t page = 0;  // the last page that used it
  };

  const std::size_t byteBudget_;
  mutable base::Mutex mutex_;  // guards everything below
  std::unordered_map<std::string, Entry> pictures_ ORV_GUARDED_BY(mutex_);
  std::unordered_set<std::string> failures_ ORV_GUARDED_BY(mutex_);
  std::size_t bytes_ ORV_GUARDED_BY(mutex_) = 0;
  std::uint64_t page_ ORV_GUARDED_BY(mutex_) = 1;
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

// A picture of a page decoded no larger than it can be shown: at most
// `maxPixelWidth` pixels wide, scaled down keeping its aspect, with its size
// in points unchanged, so that the page lays out as with the original. Null
// for what is not a PNG or JPEG and for pictures over
// WebView::kMaxImagePixels. Any thread.
Image decodePagePicture(std::string_view bytes, double maxPixelWidth);

// Notes a picture decoded off the main thread: each time pictures of a few
// megabytes in all have been decoded, the memory their fetching and decoding
// freed goes back to the system (see returnFreedMemory()). Any thread.
void pictureDecoded(const Image& picture);

}  // namespace ui
