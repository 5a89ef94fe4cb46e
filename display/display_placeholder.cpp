// Replaced by the display core sources.
