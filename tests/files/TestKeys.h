// Fixed keys and one signature made with the openssl command line, for the signature tests:
//   openssl dgst -sha256 -sign test1.key -out msg.sig msg.txt
#pragma once

static const char TEST1_PRIVATE[] = "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgo9iy2W/JFjvnect/\n"
    "fqVmbaU++/1mhc/tXmAjDvv6nGWhRANCAATFEjddbiITUHFgAJf78/bjTpFoz4PX\n"
    "dYNaV8As06W7R58IohTNUGteEKFMKcTupnMg4N/bw/3bb1aR5Z1Y8On2\n"
    "-----END PRIVATE KEY-----\n";
static const char TEST1_PUBLIC[] = "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAExRI3XW4iE1BxYACX+/P2406RaM+D\n"
    "13WDWlfALNOlu0efCKIUzVBrXhChTCnE7qZzIODf28P9229WkeWdWPDp9g==\n"
    "-----END PUBLIC KEY-----\n";
// sha256 of TEST1_PUBLIC's DER: openssl pkey -pubin -outform DER | sha256sum
static const char TEST1_FINGERPRINT[] =
    "f79b8bae0444f43dcb82537fe7a9a31c2705a11c0cc74d52fb1f232dd58ff3f7";
static const char TEST2_PRIVATE[] = "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEII5QUKoF/l+0jUTkQNFYHDOVEQiwuPY2SFgP8ddARkejoAoGCCqGSM49\n"
    "AwEHoUQDQgAEfsCnzB0Ya+kT+uzrUbOydMAVRM+vM//ZDealPJ7VL67MqpatoG4H\n"
    "D/tCX0iPj3gEW1lE7JWZuSZmKxdwvRWe9g==\n"
    "-----END EC PRIVATE KEY-----\n";
static const char TEST2_PUBLIC[] = "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEfsCnzB0Ya+kT+uzrUbOydMAVRM+v\n"
    "M//ZDealPJ7VL67MqpatoG4HD/tCX0iPj3gEW1lE7JWZuSZmKxdwvRWe9g==\n"
    "-----END PUBLIC KEY-----\n";
static const char P384_PUBLIC[] = "-----BEGIN PUBLIC KEY-----\n"
    "MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAE/Z9CTrqHai/hDE0aSNv+5iMrISrRwrgC\n"
    "j5lfizEYz4DjjzA7kbTS1dily7sXRvylVaoCrPm3tz+sYNWLuuErzPXLxGJLfok7\n"
    "ONp7EDTJrdCUbA2V0yx5gdoR+ZWArqL3\n"
    "-----END PUBLIC KEY-----\n";
static const char VECTOR_MESSAGE[] = "Halvard firmware package 1\n0 files\n";
static const unsigned char VECTOR_SIGNATURE[] = {
    0x30, 0x45, 0x02, 0x20, 0x34, 0x22, 0x45, 0xe9, 0x3f, 0x9f, 0x57, 0xb1, 0x91, 0x55, 0xc8,
    0x75, 0x1b, 0xe8, 0xce, 0x06, 0x84, 0xd8, 0xaf, 0xb8, 0x80, 0x98, 0x70, 0x6e, 0x4c, 0x95,
    0xe5, 0x3b, 0x95, 0xc8, 0x2d, 0xd7, 0x02, 0x21, 0x00, 0xf5, 0xcd, 0x37, 0xb6, 0xf2, 0x34,
    0x1e, 0x45, 0x08, 0x47, 0x1a, 0x38, 0xc4, 0xe2, 0xbf, 0x7c, 0x30, 0xe1, 0xcf, 0x0e, 0xe5,
    0x8d, 0x85, 0x08, 0x4c, 0xe5, 0x0f, 0xed, 0xa8, 0x3b, 0x39, 0x98};
