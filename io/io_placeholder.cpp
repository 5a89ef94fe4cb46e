// Replaced by the file core sources.
