#include "view/terminal_view_accessible.h" // moved to app/view/; kept for the files that include it here
