#pragma once

#include <functional>
#include <string>
#include <vector>

#include "citygen/Status.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace gfx {
class GraphicsContext;
}

// The images of the application package that the program draws itself,
// written at build time into "share/orvane/images" as "<name>.png",
// "<name>@2x.png" and "<name>@3x.png" (what ui::imageNamed() looks for).
// Each screen's images live in a file of their own; a new group is one more
// function below and one more line in allImages().
namespace packageimages {

struct PackageImage {
  // The file name without the scale suffix and ".png".
  std::string name;
  // Points.
  gfx::Size size;
  // Draws the image in points, y down from the top-left corner, into a
  // transparent context already scaled to the density.
  std::function<void(gfx::GraphicsContext&)> draw;
  // Or makes the whole image at a density (pixels per point); a null image
  // with the reason in the status when it cannot.
  std::function<gfx::Image(int density, citygen::Status& status)> render;
};
using ImageList = std::vector<PackageImage>;

// The markers of the map view and the callout's chevron.
ImageList mapMarkerImages();
// The loading indicators of the shared interface kit.
ImageList indicatorImages();
// The map cell of the place screen: the distance panel and the arrow.
ImageList mapCellImages();
// The map screen: the location button, the toolbar buttons and the
// show-on-map button.
ImageList mapScreenImages();

// The in-app browser's toolbar arrows and notice face, and the placeholders
// of the image view and the notification list.
ImageList browserImages();
// The users' predefined avatars and the default one, small and large, and
// the frames laid over a custom picture.
ImageList avatarImages();

// Where the category icons come from: the category tree and the map style of
// data/osm, and the table that gives level-1 and level-2 categories an icon
// of the style (data/images/category_icons.json, described there).
struct CategoryIconInputs {
  std::string categoriesPath;
  std::string stylePath;
  std::string iconTablePath;
};
// "mapcat_<id>" for every category the table names: the style icon's glyph
// in white on a disc of the level-1 category's colour. Fails with what is
// wrong in the inputs.
citygen::Status categoryIcons(const CategoryIconInputs& inputs, ImageList& images);

// The guide's place and hotel rows and its sort and filter bar.
ImageList guideImages();
// The list screens: the sync header's arrow and cloud loader, the small
// direction arrow and dot, the rating smileys, the check and the address icon.
ImageList listScreenImages();

// The article viewer's bar buttons and the info button of article pages.
ImageList articleImages();

// The place screen's action row, note row and lists row.
ImageList placeScreenImages();
// The guide start screen: city picture, its shades, the partner rows' icons.
ImageList guideStartImages();
// The place screen's photo area: placeholder, overlay backgrounds, like hearts.
ImageList placePhotoImages();
// The login overview's row icons.
ImageList accountImages();

// The saved places and list screens: the list rows' icons, the saved
// places' star and empty-state picture, the tablet's sign-up banner.
ImageList savedPlacesImages();

// The photo grids' selection frame.
ImageList photoAlbumImages();
// Add Friends' source rows: the contacts' card and the microblog's bird.
ImageList friendFinderImages();

// The discovery pager: pin button, corner tabs, overlay shade, page buttons.
ImageList discoveryPagerImages();

// The Top Places screen: the place rows' compass arrow and dot, the
// transparent bar's shade and hairline, the offline header's cloud.
ImageList discoveryTopPlacesImages();

// The profile screens: the detail lines' icons and the login-state icons.
ImageList profileImages();

// The map screen's ratings buttons and the rated places' city icon.
ImageList ratingPlacesImages();

// The rating marks of the write and detail screens ("heart", "smiley_like",
// "smiley_ok"), their copies for rating rows ("..._med") and the agreed
// overlay.
ImageList ratingMarkImages();

// The rating detail screen: the line under the author and the direct
// rating's badge.
ImageList ratingDetailImages();

// The own profile's rows: settings, Add Friends, the invitation.
ImageList ownProfileRowImages();
// The settings overview: its rows' icons, the guides banner, the white logo.
ImageList settingsImages();

// The notification settings' phone and e-mail switches, on and off.
ImageList notificationSettingsImages();
// The notification list's settings button and the red badge of the unread
// count.
ImageList notificationListImages();

// The opt-in programme's notification rows: background and unread badge.
ImageList optInImages();

// The community screen's newsletter row.
ImageList sharingImages();

// The hotel filter chips: top rated, the price tiers and the star classes.
ImageList hotelFilterImages();

// The map store's lists: map icons, folder, nearby pin, update button
// border, the catalogue's flags.
ImageList storeImages();

// The first-run tutorial: the wide skyline behind the pages and the logo.
ImageList tutorialImages();

// The phone's side menu: background, shades, promotion banner, logo and
// row icons.
ImageList sideMenuImages();
// Every image drawn by a function above, the category icons aside.
ImageList allImages();

// Draws each image at densities 1, 2 and 3 into `directory` (created when
// missing). Fails with the first image that cannot be drawn or written.
citygen::Status writeImages(const ImageList& images, const std::string& directory);

}  // namespace packageimages
