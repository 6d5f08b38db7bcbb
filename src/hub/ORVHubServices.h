#pragma once

// Installs the Hub store where the lower modules ask for it: the Hub queue,
// the record store and the sync policy of the place model (ORVPlaceServices;
// its data facade's place-cache part is ORVHubPlaceCacheFacade, which
// start-up lays with the others) and the Hub queue of the map model (ORVMap::setHubDatabaseAccess),
// with the category index of the application package read through the place model's record class
// and the user-content index "hub.idx" through ORVHubDataIndexable. Creating the store opens the
// Hub database. Main thread, at start-up (ORVProgramServices::installHubStore), after the
// shell is configured.
class ORVHubServices {
 public:
  ORVHubServices() = delete;

  static void install();
};
