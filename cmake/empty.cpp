// Keeps a layer a real library while it has no sources of its own.
