// Placeholder of the login screens' layouts; E3 replaces this file.
