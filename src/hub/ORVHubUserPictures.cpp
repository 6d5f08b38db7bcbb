// The pictures of a Hub user: avatars, custom pictures and their sizes.
