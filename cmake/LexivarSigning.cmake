# The publisher's key. A program built with one accepts a downloaded package
# only with an Ed25519 signature that the key's public half verifies.
#
#   LEXIVAR_PUBLISHER_KEY unset   a demo key pair, made once in <build>/package/
#                                 (signing-key.pem, private, mode 0600, and
#                                 signing-key.pub.pem); the demo package is
#                                 signed with it
#   LEXIVAR_PUBLISHER_KEY=FILE    that PEM key: a public key, or a private one
#                                 (its public half is built in, and the demo
#                                 package is signed with it)
#   LEXIVAR_PUBLISHER_KEY=NONE    no key: packages are not signature-checked
#
# Sets LEXIVAR_PUBLIC_KEY_PEM (the text built in, empty for NONE) and
# LEXIVAR_SIGNING_KEY (the private key the build signs with, or empty).
set(LEXIVAR_PUBLISHER_KEY "" CACHE STRING
  "PEM file of the publisher's Ed25519 key built in to check packages; empty: a demo key pair; NONE: no check")

set(LEXIVAR_PUBLIC_KEY_PEM "")
set(LEXIVAR_SIGNING_KEY "")
if(LEXIVAR_PUBLISHER_KEY STREQUAL "NONE")
  if(LEXIVAR_DIST)
    message(FATAL_ERROR "The distributed installer checks packages: LEXIVAR_PUBLISHER_KEY must name the publisher's key")
  endif()
  return()
endif()
if(LEXIVAR_DIST AND NOT LEXIVAR_PUBLISHER_KEY)
  message(FATAL_ERROR "The distributed installer is never built with a demo key: LEXIVAR_PUBLISHER_KEY must name the publisher's key")
endif()

find_program(LEXIVAR_OPENSSL openssl REQUIRED)
set(signing_dir ${PROJECT_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${signing_dir})

# _lexivar_public_half(KEY OUT_PEM OUT_PRIVATE): the public key of a PEM file
# holding either half; a key behind a pass phrase is not asked for one.
function(_lexivar_public_half key out_pem out_private)
  execute_process(COMMAND ${LEXIVAR_OPENSSL} pkey -pubin -in ${key} -pubout
    OUTPUT_VARIABLE pem RESULT_VARIABLE rc ERROR_QUIET)
  set(private FALSE)
  if(NOT rc EQUAL 0)
    execute_process(COMMAND ${LEXIVAR_OPENSSL} pkey -in ${key} -passin pass: -pubout
      OUTPUT_VARIABLE pem RESULT_VARIABLE rc ERROR_QUIET)
    set(private TRUE)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${key} holds no key openssl can read without a pass phrase; give its public half")
  endif()
  set(${out_pem} "${pem}" PARENT_SCOPE)
  set(${out_private} ${private} PARENT_SCOPE)
endfunction()

if(LEXIVAR_PUBLISHER_KEY)
  get_filename_component(key "${LEXIVAR_PUBLISHER_KEY}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  if(NOT EXISTS ${key})
    message(FATAL_ERROR "LEXIVAR_PUBLISHER_KEY names ${key}, which does not exist")
  endif()
else()
  set(key ${signing_dir}/signing-key.pem)
  if(NOT EXISTS ${key})
    # openssl writes private keys readable by their owner only.
    execute_process(COMMAND ${LEXIVAR_OPENSSL} genpkey -algorithm ed25519 -out ${key}
      RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "openssl could not make the demo key ${key}")
    endif()
    message(STATUS "Made the demo signing key ${key}")
  endif()
endif()
# A key file that changes or disappears is read (or made) again.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${key})

_lexivar_public_half(${key} pem private)
set(public_file ${signing_dir}/signing-key.pub.pem)
if(LEXIVAR_PUBLISHER_KEY)
  set(public_file ${PROJECT_BINARY_DIR}/publisher-key.pub.pem)
endif()
file(WRITE ${public_file} "${pem}")
execute_process(COMMAND ${LEXIVAR_OPENSSL} pkey -pubin -in ${public_file} -noout -text_pub
  OUTPUT_VARIABLE description RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0 OR NOT description MATCHES "^ED25519 Public-Key")
  message(FATAL_ERROR "${key} is not an Ed25519 key (openssl genpkey -algorithm ed25519 makes one)")
endif()
set(LEXIVAR_PUBLIC_KEY_PEM "${pem}")
if(private)
  set(LEXIVAR_SIGNING_KEY ${key})
endif()
