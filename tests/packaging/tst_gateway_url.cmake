# Which gateway addresses the configuration accepts. Run with
#   cmake -DMODULE=<cmake/SabloGatewayUrl.cmake> [-DSOURCE_DIR=<repo> -DWORK_DIR=<dir>] -P tst_gateway_url.cmake
# With SOURCE_DIR, it also configures the real project with a refused address.
include(${MODULE})

# address | expected: "ok" or a word of the reason
set(cases
  "https://gateway.sablo.example/api/v1|ok"
  "HTTPS://Gateway.Example:8443/api/v1|ok"
  "https://10.1.2.3/api/v1|ok"
  "https://[2001:db8::1]:443/api/v1|ok"
  "http://127.0.0.1:8787/api/v1|ok"
  "http://127.10.20.30/api/v1|ok"
  "http://localhost:8787/api/v1|ok"
  "HTTP://LOCALHOST/api/v1|ok"
  "http://[::1]:8787/api/v1|ok"
  "http://gateway.sablo.example/api/v1|loopback"
  "http://10.0.0.5:8787/api/v1|loopback"
  "http://127.0.0.1.evil.example/api/v1|loopback"
  "http://localhost.evil.example/api/v1|loopback"
  "http://[::2]/api/v1|loopback"
  "http://0.0.0.0:8787/api/v1|loopback"
  "https://user:secret@gateway.example/api/v1|password"
  "http://user@127.0.0.1/api/v1|password"
  "ftp://gateway.example/api/v1|https://"
  "gateway.example/api/v1|https://"
  "https:///api/v1|host"
  "https://gateway.example:80:80/api|host"
  "|empty"
  "https://gateway.example/a\"b|character"
  "https://gateway.example/a b|character"
  "https://gateway.example/a'b|character"
  "https://gateway.example/a\\b|character"
)

set(failed 0)
set(passed 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar REVERSE)
  string(SUBSTRING "${case}" 0 ${bar} url)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 expected)
  sablo_gateway_url_problem("${url}" problem)
  if(expected STREQUAL "ok")
    set(good FALSE)
    if(problem STREQUAL "")
      set(good TRUE)
    endif()
  else()
    string(FIND "${problem}" "${expected}" at)
    set(good FALSE)
    if(NOT at EQUAL -1)
      set(good TRUE)
    endif()
  endif()
  if(good)
    math(EXPR passed "${passed} + 1")
  else()
    math(EXPR failed "${failed} + 1")
    message("FAIL: \"${url}\": expected ${expected}, got \"${problem}\"")
  endif()
endforeach()

# The check guards the real configuration, before anything is built.
if(SOURCE_DIR)
  file(REMOVE_RECURSE ${WORK_DIR})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G Ninja
            -DSABLO_GATEWAY_URL=http://gateway.sablo.example/api/v1
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE_RECURSE ${WORK_DIR})
  if(NOT result EQUAL 0 AND err MATCHES "SABLO_GATEWAY_URL \"http://gateway.sablo.example/api/v1\" is refused")
    math(EXPR passed "${passed} + 1")
  else()
    math(EXPR failed "${failed} + 1")
    message("FAIL: configuring with a remote http:// address: exit ${result}\n${err}")
  endif()
endif()

message("${passed} passed, ${failed} failed")
if(failed)
  message(FATAL_ERROR "gateway address checks failed")
endif()
