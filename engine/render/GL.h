// The GL ES 2.0 entry points the renderer uses, in one place so that every file of the
// rendering area includes the same headers.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
