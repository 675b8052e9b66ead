/* Calling forms of the card-driver libraries libKeyDrvA..F.so and the reader driver
 * libMwUsbD.so. Every driver exports the same seven names; their argument forms differ by
 * family. Results: nonzero is success, except KeyDrvF's DrvInit (returns the card context;
 * 0, 0x2001, 0x2002 and 0x2003 mean failure) and mw_init (0 is success). */
#ifndef QORN_KEYDRV_H
#define QORN_KEYDRV_H

#ifdef __cplusplus
extern "C" {
#endif

/* KeyDrvA, KeyDrvD, KeyDrvE: a device handle. */
typedef int (*DrvInitH)(const char* port, void** handle);
typedef int (*DrvExitH)(void* handle);
typedef int (*DrvVerifyUserPinH)(const char* pin, int length, void* handle);
typedef int (*DrvSetCertNoH)(int number, void* handle);
typedef int (*DrvReadCertH)(unsigned char* cert, int* length, void* handle);
typedef int (*DrvSignDigestH)(const unsigned char* data, int length, int algorithm,
                              unsigned char* signature, int* signatureLength, void* handle);
typedef int (*DrvRSADecryptH)(const unsigned char* input, int length, unsigned char* output,
                              int* outputLength, void* handle);

/* KeyDrvB: a reserved argument, always 0. */
typedef int (*DrvInitZ)(const char* port, int reserved);
typedef int (*DrvExitZ)(int reserved);
typedef int (*DrvVerifyUserPinZ)(const char* pin, int length, int reserved);
typedef int (*DrvSetCertNoZ)(int number, int reserved);
typedef int (*DrvReadCertZ)(unsigned char* cert, int* length, int reserved);
typedef int (*DrvSignDigestZ)(const unsigned char* data, int length, int algorithm,
                              unsigned char* signature, int* signatureLength, int reserved);
typedef int (*DrvRSADecryptZ)(const unsigned char* input, int length, unsigned char* output,
                              int* outputLength, int reserved);

/* KeyDrvC: no handle. */
typedef int (*DrvInitC)(const char* port);
typedef int (*DrvExitC)(void);
typedef int (*DrvVerifyUserPinC)(const char* pin, int length);
typedef int (*DrvSetCertNoC)(int number);
typedef int (*DrvReadCertC)(unsigned char* cert, int* length);
typedef int (*DrvSignDigestC)(const unsigned char* data, int length, int algorithm,
                              unsigned char* signature, int* signatureLength);
typedef int (*DrvRSADecryptC)(const unsigned char* input, int length, unsigned char* output,
                              int* outputLength);

/* KeyDrvF: a card context over a reader handle of MwUsbD. */
typedef long (*DrvInitF)(long reader);
typedef int (*DrvExitF)(long context);
typedef int (*DrvVerifyUserPinF)(long context, const char* pin, int length);
typedef int (*DrvSetCertNoF)(long context, int number);
typedef int (*DrvReadCertF)(long context, unsigned char* cert, int* length);
typedef int (*DrvSignDigestF)(long context, const unsigned char* data, int length, int algorithm,
                              unsigned char* signature, int* signatureLength);
typedef int (*DrvRSADecryptF)(long context, const unsigned char* input, int length,
                              unsigned char* output, int* outputLength);

/* MwUsbD. */
typedef unsigned short (*MwInit)(int port, int baud, long* reader);
typedef int (*MwReset)(long reader, unsigned char* answer, int* length);
typedef int (*MwProtocol)(long reader, int commandLength, const unsigned char* command,
                          int* responseLength, unsigned char* response);
typedef int (*MwClose)(long reader);

/* The signing algorithm code: SHA-1 with RSA over the data. */
#define QORN_DRV_ALG_SHA1_RSA 4

#ifdef __cplusplus
}
#endif

#endif
