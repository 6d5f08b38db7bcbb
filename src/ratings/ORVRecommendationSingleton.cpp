// The in-memory index of ratings.
