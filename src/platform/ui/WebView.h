#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace base {
class SerialQueue;
}

namespace net {
class HttpClient;
}

namespace ui {

class PanGestureRecognizer;
class URLConnection;
struct PageDrawing;
struct PageSnapshot;
class WebPage;
class WebPictureStore;
class WebView;

// How a load was started, with the platform's numbering.
enum class WebViewNavigationType {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

// The cache policies of a request, with the platform's numbering. The web
// view keeps no cache: every policy fetches from the network.
enum class URLRequestCachePolicy {
  UseProtocolCachePolicy = 0,
  ReloadIgnoringLocalCacheData = 1,
  ReturnCacheDataElseLoad = 2,
  ReturnCacheDataDontLoad = 3,
  ReloadIgnoringLocalAndRemoteCacheData = 4,
  ReloadRevalidatingCacheData = 5,
};

struct URLRequest {
  std::string url;
  URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
  // Connecting, and any pause without received bytes, may last this long.
  double timeoutInterval = 60;

  static URLRequest withURL(std::string url) { return {std::move(url)}; }
};

// Why a load failed: a code of the platform's URL loading system (-1001
// timed out, -1002 unsupported URL, -1100 file does not exist, ...), a line
// for the log and the URL that failed.
struct WebViewError {
  int code = 0;
  std::string description;
  std::string failingURL;
};

// What the web view asks and tells its delegate, on the main thread. Every
// operation is optional.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before every load, the first included; false: the request is not
  // loaded.
  virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView& webView,
                                                               const URLRequest& request,
                                                               WebViewNavigationType type) {
    (void)webView;
    (void)request;
    (void)type;
    return true;
  }
  virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
  virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
  virtual void webViewDidFailLoadWithError(WebView& webView, const WebViewError& error) {
    (void)webView;
    (void)error;
  }
};

// Shows web pages: fetches http and https documents through the HTTP client
// and reads file: URLs inside the resources directory (and the directories
// added with addReadableDirectory); lays out their HTML
// and CSS (litehtml, drawn through gfx with Pango text), shows the page's
// images (PNG and JPEG) and runs no script. A page is shown (and finished)
// as soon as its text and stylesheets are there; its pictures follow, a few
// at a time, each drawn as it arrives (none from the network while the
// network is down), and are kept for the view's life. A tap on a link
// follows it; a link to a fragment of the page shown scrolls to it. As in a browser, an
// answer with an HTTP error status is a loaded page; a transport failure, a
// time-out or an unsupported scheme fails the load. Each finished page is an
// entry of the back and forward history. A load started while another runs
// replaces it (the earlier one ends without a callback). The view draws the
// laid-out page, scrolled to its offset; a finger drag (its own pan
// recogniser, which keeps a drag from following a link) and a mouse wheel
// scroll the page within its size. Main thread.
//
// Pages are parsed and laid out on a worker of the view, at the view's
// width, and shown when ready; a resize lays the page out again there.
// A long page (more than 160 KB of text) shows its first part, laid out on
// its own, while the rest is parsed into the same page (no part of the text
// is parsed twice): the view draws the part, scrolls it and follows its
// links, and answers links() and pageText() from it; the load is
// still under way (no history entry, no finish, resizes wait; of the
// pictures, only those of the rest that may give their box its size are
// fetched, once the part has been drawn, so that the whole is laid out with
// them) until the whole page takes its place, scrolled where the part was. A
// link to a fragment of that page is gone to once the whole is shown; a load
// started meanwhile drops the part and the whole.
// The view keeps the last pages it laid out: the same text opened again
// (from a file or as a string, "srcset" attributes aside) reuses the
// layout instead of parsing the page once more; a reload parses it again.
class WebView : public View {
 public:
  WebView();
  explicit WebView(const Rect& frame);
  ~WebView() override;

  // Waits until every page's parse, layout and freeing queued so far on the
  // views' workers has ended, those of views gone included. The program
  // calls it before it ends, so that no worker still reads what the end of
  // the program frees. Main thread.
  static void finishAllWork();

  std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadRequest(const URLRequest& request);
  // A page given as text, with `baseURL` for its relative links (and its
  // pictures and stylesheets). A page whose base is the page shown (without
  // fragment) takes its place in the history; another is a new entry. The
  // delegate is not asked.
  void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL);
  // Moves to an element of the page shown, as a link to "#fragment" does:
  // the delegate is asked (type Other), the move is one more history entry,
  // and nothing is loaded (no start, no finish). Nothing without a page.
  void goToFragment(const std::string& fragment);
  void reload();
  void stopLoading();
  bool isLoading() const { return loading_ != nullptr; }
  // True while pictures are still to come: the page shown's, or one of an
  // earlier page's still under way.
  bool isLoadingPictures() const { return !pictureQueue_.empty() || !picturesInFlight_.empty(); }
  // True while the page shown is to be laid out again, or being laid out
  // (after a resize).
  bool isLayingOut() const { return page_ && (relayoutWanted_ || isBusy(page_)); }

  bool canGoBack() const { return historyIndex_ > 0; }
  bool canGoForward() const {
    return historyIndex_ >= 0 && historyIndex_ + 1 < static_cast<int>(history_.size());
  }
  void goBack();
  void goForward();
  // The history's URLs, oldest first, and the entry shown.
  const std::vector<std::string>& historyURLs() const { return history_; }
  int historyIndex() const { return historyIndex_; }

  // The request of the page shown (or being loaded), and the page's URL.
  const URLRequest& request() const { return request_; }
  std::string currentURL() const;
  // The HTTP status of the page shown (0 for a file or a text page).
  int currentStatus() const { return status_; }
  // The page's title ("" when it has none).
  const std::string& pageTitle() const { return title_; }

  // A page that stays wider than the view once laid out at the view's width
  // (something on it cannot shrink) is scaled down to the view's width;
  // off, such a page pans sideways at full size.
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool on);
  // The factor the page is drawn at (1, or less for a scaled wide page).
  double pageScale() const { return pageScale_; }
  // The page's size in points as drawn (scaled).
  Size contentSize() const;
  Point contentOffset() const { return contentOffset_; }
  void setContentOffset(const Point& offset);

  // The links of the page shown, in document order: their text and their
  // URL resolved against the page's.
  struct Link {
    std::string text;
    std::string url;
    Rect frame;  // in the view's coordinates, as drawn now
  };
  std::vector<Link> links() const;
  // The text of the page shown, blocks separated by new lines.
  std::string pageText() const;

  // A tap at a point of the view (a link there is followed).
  void tapAtPoint(const Point& point);
  // As the page would: asks for a URL (a frame, a refresh, a script of a
  // real browser), resolved against the page's; type Other.
  void pageRequestsURL(const std::string& url);

  // file: URLs inside this directory are read too (the resources directory
  // always is); links to files elsewhere fail with -1102.
  void addReadableDirectory(const std::string& directory);

  // The HTTP client for pages and images; null: the process's client.
  void setHttpClient(std::shared_ptr<net::HttpClient> client) { client_ = std::move(client); }

  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;
  void layoutSubviews() override;
  void setFrame(const Rect& frame) override;
  void touchesEnded(const Touches& touches) override;
  bool scrollByWheel(const Point& distance) override;
  // The recogniser that turns a finger drag into a scroll of the page.
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

  // Pictures of a page fetched at the same time.
  static constexpr int kPicturesInFlight = 4;
  // Pictures of a page above this many pixels are not shown.
  static constexpr long long kMaxImagePixels = 40LL * 1000 * 1000;

 private:
  struct Load;
  struct LaidOutPage;
  void navigate(const URLRequest& request, WebViewNavigationType type, int historyTarget);
  void showFragment(const URLRequest& request, int historyTarget);
  void startLoad(const URLRequest& request, int historyTarget);
  // Takes the page's text: a long page is moved, not copied, on the main loop.
  void documentArrived(const std::shared_ptr<Load>& load, int status, std::string body,
                       const std::string& contentType);
  void prepareResources(const std::shared_ptr<Load>& load);
  void parseAndLayout(const std::shared_ptr<Load>& load);
  void pageParsed(const std::shared_ptr<Load>& load);
  // Shows the first part of a long page; `early`, the pictures of its rest
  // that may size their box, are fetched once the part has been drawn
  // (fetchEarlyPictures).
  void prefixParsed(const std::shared_ptr<Load>& load, std::shared_ptr<const PageSnapshot> prefix,
                    std::vector<std::string> early);
  void fetchEarlyPictures();
  void dropPrefix();
  void failLoad(const std::shared_ptr<Load>& load, const WebViewError& error);
  void commit(const std::shared_ptr<Load>& load);
  void fetchPictures();
  // Lays the page out again for the pictures that size their box once
  // those fetched with them have come too (or after a short wait).
  void relayoutForArrivedPictures();
  void fetchNextPictures();
  // A picture fetched: decoded, or (`file` not empty) kept as its file of
  // `size` points; a failure when neither.
  void pictureArrived(const std::string& url, const Image& picture, std::string file,
                      double maxPixelWidth, const Size& size, std::uint64_t page);
  void relayout();
  void startRelayout();
  void relayoutFinished(const std::shared_ptr<WebPage>& page, double width, double height,
                        double needed);
  void keepLaidOut(const LaidOutPage& entry);
  void applyPageLayout();
  void retire(std::shared_ptr<WebPage> page);
  base::SerialQueue& worker();
  // The page shown when the main thread may use it (not while the worker
  // lays it out again).
  // Null while the first part of a long page is shown (prefix_).
  WebPage* shownPage() const {
    if (prefix_) return nullptr;
    return isBusy(page_) ? nullptr : page_.get();
  }
  bool isBusy(const std::shared_ptr<WebPage>& page) const;
  void installPan();
  void handlePan();
  bool scrollToFragment(const std::string& fragment);
  // The resources directory and the readable directories.
  std::vector<std::string> readableDirectories() const;
  std::shared_ptr<WebViewDelegate> lockedDelegate() const { return delegate_.lock(); }

  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<net::HttpClient> client_;
  std::vector<std::string> readableDirectories_;
  URLRequest request_;
  std::string url_;
  int status_ = 0;
  std::string title_;
  std::vector<std::string> history_;
  int historyIndex_ = -1;
  bool scalesPageToFit_ = false;
  double pageScale_ = 1;
  Point contentOffset_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  Point panTranslation_;
  std::shared_ptr<Load> loading_;
  std::shared_ptr<WebPage> page_;
  // The first part of the page being loaded, as it was laid out, shown
  // until the whole comes (the worker meanwhile parses the rest into the
  // same page); and where the page shown before was scrolled to.
  std::shared_ptr<const PageSnapshot> prefix_;
  Point offsetBeforePrefix_;
  // What the page shown was last laid out for, and the width it needs.
  double pageWidth_ = 0;
  double pageHeight_ = 0;
  double pageNeeded_ = 0;
  Size pageSize_;
  std::string pageBase_;
  // The pages the worker is laying out again, and whether the page shown
  // wants another layout once that is done.
  std::vector<std::shared_ptr<WebPage>> busy_;
  bool relayoutWanted_ = false;
  bool relayoutPosted_ = false;
  // The drawing of the page as it was when it went to the worker, drawn
  // (scrolled as the view is) until the page is back.
  std::shared_ptr<const PageDrawing> pendingDrawing_;
  std::vector<LaidOutPage> laidOut_;  // most recent first
  std::shared_ptr<base::SerialQueue> worker_;
  // The pictures of every page shown here; read by pages on other threads.
  std::shared_ptr<WebPictureStore> pictures_;
  // Pictures of the page shown still to fetch (in order), those being
  // fetched (of any page), those the page shows and those that size a box.
  std::deque<std::string> pictureQueue_;
  std::set<std::string> picturesInFlight_;
  // Counts the pages whose pictures were fetched, and the fetches of the
  // page shown under way (those of earlier pages may still end meanwhile).
  std::uint64_t picturePage_ = 0;
  int pageFetchesInFlight_ = 0;
  std::set<std::string> shownPictures_;
  // The pictures of the rest of the long page whose first part is shown
  // that may size their box, to fetch once the part has been drawn; whether
  // that is posted; and those asked for so, until they come.
  std::vector<std::string> earlyPictures_;
  bool earlyPosted_ = false;
  std::set<std::string> picturesFetchedEarly_;
  std::set<std::string> picturesSizingBoxes_;
  // Pictures that size their box have come since the page was last laid
  // out for them, and when the first of them came (the process clock).
  bool sizingPicturesArrived_ = false;
  double sizingPicturesSince_ = 0;
};

}  // namespace ui
