/* Added in front of Wine's wintab.h for Qt's Windows platform plugin: the
 * names Wine takes from its own winnt.h, and the API macro of Wacom's header
 * that Qt's tablet support uses. */
#ifndef WINELIB_NAME_AW
# ifdef UNICODE
#  define WINELIB_NAME_AW(func) func##W
# else
#  define WINELIB_NAME_AW(func) func##A
# endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
# define API WINAPI
#endif
