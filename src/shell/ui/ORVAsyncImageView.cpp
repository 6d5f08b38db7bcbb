/*
 * Shows pictures as subviews laid over the view, not as the view's own image. A URL load adds the
 * placeholder and starts a request; its callback hands the body to connectionDidFinishLoading(),
 * which decodes and crops it, swaps the subviews and tells the delegate. A place photo takes a
 * separate path, through a background queue and back to the main loop, and does not touch
 * connection_. A non-null connection_ is what marks a URL request as running.
 */
#include "shell/ui/ORVAsyncImageView.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/URLConnection.h"

namespace {
constexpr const char* kAsyncImageViewLog = "shell.asyncimage";
constexpr double kTimeoutSeconds = 60;
}  // namespace

ORVAsyncImageView::ORVAsyncImageView() = default;

ORVAsyncImageView::ORVAsyncImageView(const ui::Rect& frame) : ui::ImageView(frame) {}

ORVAsyncImageView::~ORVAsyncImageView() {
  cancelImageDownload();
}

void ORVAsyncImageView::loadImageFromURLImageIndex(const std::string& url, int imageIndex) {
  cancelImageDownload();
  auto placeholder = std::make_shared<ui::ImageView>(ui::imageNamed("ThumbnailDetailScreen"));
  placeholder->setFrame(frame());
  addSubview(placeholder);
  imageIndex_ = imageIndex;
  // Held weakly, so a pending request does not keep the view alive.
  std::weak_ptr<ORVAsyncImageView> weak = self<ORVAsyncImageView>();
  connection_ = ui::URLConnection::start(
      net::HttpRequest::get(url, kTimeoutSeconds), [weak, url](const net::HttpResponse& response) {
        auto view = weak.lock();
        if (!view) return;
        // Cleared before the outcome is handled: isLoading() is already false when the delegate is
        // told, and a new load started from the delegate keeps its own connection.
        view->connection_.reset();
        if (response.error) {
          base::logWarning(kAsyncImageViewLog) << "picture not loaded: " << response.error->message;
          return;
        }
        view->connectionDidFinishLoading(response.body);
      });
}

void ORVAsyncImageView::cancelImageDownload() {
  if (connection_) connection_->cancel();
  connection_.reset();
}

bool ORVAsyncImageView::isLoading() const {
  return connection_ != nullptr;
}

void ORVAsyncImageView::connectionDidFinishLoading(const std::string& bytes) {
  // Whatever the server answered (an error page too) must decode as a
  // picture within the limit; otherwise the placeholder stays.
  const ui::Image image = gfx::decodeImageWithinPixelLimit(bytes, kMaxPixels);
  if (image.isNull()) {
    base::logWarning(kAsyncImageViewLog) << "picture of " << bytes.size() << " bytes not shown";
    return;
  }
  if (!subviews().empty()) subviews().front()->removeFromSuperview();
  const ui::Size viewSize = frame().size();
  // The view-sized rectangle around the picture's centre: a 200 x 100 picture in a 50 x 40 view
  // gives the origin (75, 30). A picture smaller than the view gives a negative origin, such as -5
  // for a width of 40 in 50.
  const ui::Rect centre(image.width() / 2.0 - viewSize.width / 2,
                        image.height() / 2.0 - viewSize.height / 2, viewSize.width,
                        viewSize.height);
  auto shown = std::make_shared<ui::ImageView>(ui::Rect({0, 0}, viewSize));
  shown->setImage(gfx::crop(image, centre));
  shown->setContentMode(ui::ContentMode::ScaleAspectFill);
  addSubview(shown);
  if (auto delegate = delegate_.lock()) {
    delegate->imageDownloadDidFinishWithImageImageIndex(image, imageIndex_);
  }
}

void ORVAsyncImageView::loadPOIImage(std::shared_ptr<ORVPOIImagePreview> photo) {
  if (!photo) return;
  std::weak_ptr<ORVAsyncImageView> weak = self<ORVAsyncImageView>();
  // The task owns the photo until its preview is fetched, but holds the view only weakly.
  base::dispatchGlobal(base::QueuePriority::Default, [weak, photo] {
    const ui::Image preview = photo->getPreviewImage();
    const ui::Image atScale2 = preview.withScaleAndOrientation(2, preview.orientation());
    base::RunLoop::main().post([weak, atScale2] {
      // The view is locked only here, on the main loop; a strong reference taken on the background
      // queue could be the last one and destroy the view there.
      auto view = weak.lock();
      if (!view) return;
      auto shown = std::make_shared<ui::ImageView>(ui::Rect({0, 0}, view->frame().size()));
      shown->setImage(atScale2);
      shown->setContentMode(ui::ContentMode::ScaleAspectFit);
      view->addSubview(shown);
    });
  });
}
