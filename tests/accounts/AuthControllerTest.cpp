// Placeholder; replaced by its engineer.
