// The ratings' part of the sync.
