# The Windows backend: files, the clock and the console through the Win32
# API, which the C runtime of the compiler brings; no further libraries.
# The programs are linked statically so that the .exe runs on a bare
# Windows without the compiler's runtime DLLs.
add_link_options(-static)
