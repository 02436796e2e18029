// The engine has no main of its own: the page calls its functions.
// (Every executable needs a source; the engine is in the library.)
