// Agreements with other users' ratings.
