// Where the formats module lies relative to this library's own file, read
// by core/files/library_formats_loader.cpp.
#ifdef RAVIX_FORMATS_MODULE_FROM_LIBRARY
extern "C" const char ravix_formats_module_from_library[] = RAVIX_FORMATS_MODULE_FROM_LIBRARY;
#endif
