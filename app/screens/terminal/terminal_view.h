#include "view/terminal_view.h" // moved to app/view/; kept for the files that include it here
