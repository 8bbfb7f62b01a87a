// Compiles nothing of its own: its target only carries the precompiled header others reuse.
