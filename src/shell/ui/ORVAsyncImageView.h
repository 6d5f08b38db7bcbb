#pragma once

#include <memory>
#include <string>

#include "platform/gfx/ImageIO.h"
#include "platform/ui/ImageView.h"

namespace ui {
class URLConnection;
}

// What the image view is told when a picture from a URL has arrived. The
// operation is optional: the default does nothing. Main thread.
class ORVAsyncImageViewDelegate {
 public:
  virtual ~ORVAsyncImageViewDelegate() = default;
  // The whole decoded picture (not the part shown) and the view's index.
  virtual void imageDownloadDidFinishWithImageImageIndex(const ui::Image& image, int imageIndex) {
    (void)image;
    (void)imageIndex;
  }
};

// A place photo whose preview the image view shows; the ratings and photos
// module's photo record provides it.
class ORVPOIImagePreview {
 public:
  virtual ~ORVPOIImagePreview() = default;
  // The stored preview, or one downloaded (and stored) when it is missing;
  // a null image when neither works. Blocking: called off the main thread.
  virtual ui::Image getPreviewImage() = 0;
};

// An image view that shows one picture loaded from a URL (cropped to the
// view's size around its centre) or a place photo's preview. While a
// picture loads a placeholder ("ThumbnailDetailScreen") covers the view.
// Pictures are decoded with a limit of kMaxPixels; bytes that do not decode,
// or a larger picture, fail the load like a transport failure: the
// placeholder stays and the delegate is not told. A destroyed view cancels
// its request and is never called back. Main thread.
class ORVAsyncImageView : public ui::ImageView {
 public:
  static constexpr long long kMaxPixels = gfx::kMaxOutsidePicturePixels;

  ORVAsyncImageView();
  explicit ORVAsyncImageView(const ui::Rect& frame);
  ~ORVAsyncImageView() override;

  // Adds the placeholder, keeps the index and starts loading the URL (time-out
  // 60 s). A load still running is cancelled first.
  void loadImageFromURLImageIndex(const std::string& url, int imageIndex);
  void cancelImageDownload();
  // Loads the photo's preview on a background queue and shows it fitted in
  // the view, as an image of scale 2; the delegate is not told.
  void loadPOIImage(std::shared_ptr<ORVPOIImagePreview> photo);

  std::weak_ptr<ORVAsyncImageViewDelegate> asyncImageViewDelegate() const { return delegate_; }
  void setAsyncImageViewDelegate(std::weak_ptr<ORVAsyncImageViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  int imageIndex() const { return imageIndex_; }
  void setImageIndex(int index) { imageIndex_ = index; }
  // A request is running.
  bool isLoading() const;

 private:
  void connectionDidFinishLoading(const std::string& bytes);

  std::weak_ptr<ORVAsyncImageViewDelegate> delegate_;
  int imageIndex_ = 0;
  std::shared_ptr<ui::URLConnection> connection_;
};
