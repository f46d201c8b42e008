#include "view/terminal_line_index.h" // moved to app/view/; kept for the files that include it here
