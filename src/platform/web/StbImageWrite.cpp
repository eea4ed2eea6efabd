// The PNG writer for screenshots, from the system's stb package (compiled here once).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
