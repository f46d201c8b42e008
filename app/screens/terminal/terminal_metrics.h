#include "view/terminal_metrics.h" // moved to app/view/; kept for the files that include it here
