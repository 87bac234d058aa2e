// Anchor of the game library, so it exists before any of its parts.
