// The application module's entry point; the engine calls it once the module is loaded.
