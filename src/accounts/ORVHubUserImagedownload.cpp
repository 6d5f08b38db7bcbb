// The download of a user's picture.
