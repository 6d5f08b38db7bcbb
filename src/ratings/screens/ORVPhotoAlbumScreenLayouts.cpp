#include "ratings/screens/ORVPhotoAlbumScreenLayouts.h"

// Placeholder: the layouts land with the album screens.

void ORVPhotoAlbumScreenLayouts::registerLayouts() {}
