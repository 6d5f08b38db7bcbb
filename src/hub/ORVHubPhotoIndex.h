#pragma once

// The in-memory index of the place photos, as far as the Hub store asks it:
// after a log-out replaced the Hub database it reads its rows again. The
// photo subsystem installs it (ORVHubPersistController::setPhotoIndex).
class ORVHubPhotoIndex {
 public:
  virtual ~ORVHubPhotoIndex() = default;
  // Rebuilds the index from the Hub database. Called outside the Hub queue.
  virtual void reLoadImages() = 0;
};
