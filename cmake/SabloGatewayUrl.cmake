# The gateway address is compiled into the app as a C string literal, and it is
# where the operators' passwords are sent: only an https address is accepted,
# or plain http to this machine itself (the gateway simulator).

# Sets <out_var> to why <url> cannot be the gateway address, or to "" if it can.
function(sablo_gateway_url_problem url out_var)
  set(problem "")
  string(TOLOWER "${url}" lower)
  # Characters a URL may hold (RFC 3986) less the quote, so the address can
  # neither end the string literal nor a shell word around it.
  if(url STREQUAL "")
    set(problem "the address is empty")
  elseif(url MATCHES "[^]A-Za-z0-9._~:/?#@!$&()*+,;=%[-]")
    set(problem "it contains a character that no URL holds")
  elseif(NOT lower MATCHES "^(https?)://([^/?#]*)")
    set(problem "it is not an http:// or https:// address")
  else()
    set(scheme "${CMAKE_MATCH_1}")
    set(authority "${CMAKE_MATCH_2}")
    if(authority MATCHES "@")
      set(problem "it holds a user name or password, which would be built into the program")
    else()
      # An IPv6 literal in brackets, or a name or IPv4 address, then an optional port.
      set(host "")
      if(authority MATCHES "^(\\[[^]]*\\])(:[0-9]*)?$")
        set(host "${CMAKE_MATCH_1}")
      elseif(authority MATCHES "^([^]:[]+)(:[0-9]*)?$")
        set(host "${CMAKE_MATCH_1}")
      endif()
      if(host STREQUAL "")
        set(problem "it has no valid host name")
      elseif(scheme STREQUAL "http" AND NOT (host STREQUAL "localhost" OR host STREQUAL "[::1]"
                                         OR host MATCHES "^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$"))
        set(problem "plain http:// is accepted only for a loopback address (127.0.0.1, localhost, [::1]); use https://")
      endif()
    endif()
  endif()
  set(${out_var} "${problem}" PARENT_SCOPE)
endfunction()

# Stops the configuration if <url> cannot be the gateway address.
function(sablo_check_gateway_url url)
  sablo_gateway_url_problem("${url}" problem)
  if(problem)
    message(FATAL_ERROR "SABLO_GATEWAY_URL \"${url}\" is refused: ${problem}.")
  endif()
endfunction()
