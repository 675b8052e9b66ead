/* Public interface of libqornszxfapi.so: the holder's USB key and digital envelopes.
 *
 * Every function returns 0 on success and 1 on failure; the failure is described by a text
 * (UTF-8, at most 1023 bytes plus the terminating zero) fetched with QORNGetErrorInfo.
 * Calling order: QORNOpenKey, then any number of QORNGetUserCert, QORNEncrypt and
 * QORNDecrypt, then QORNCloseKey. The library keeps one session per process and is meant
 * to be used from one thread. */
#ifndef QORNSZXFAPI_H
#define QORNSZXFAPI_H

#if defined(QORN_BUILDING_LIBRARY)
#define QORN_API __attribute__((visibility("default")))
#else
#define QORN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the key session. mode 0 asks for the PIN; any other mode first tries the shared
 * PIN cache. */
QORN_API int QORNOpenKey(int mode);

/* Closes the key session; always returns 0. */
QORN_API int QORNCloseKey(void);

/* Copies the last failure's text, with its terminating zero, into text (at least 1024
 * bytes). Always returns 0. */
QORN_API int QORNGetErrorInfo(char* text);

/* Writes the key's certificate as Base64 text to certFile. */
QORN_API int QORNGetUserCert(const char* certFile);

/* Seals sourceFile into envelopeFile for the server whose certificate (Base64 of the DER
 * form) is in serverCertFile. */
QORN_API int QORNEncrypt(const char* sourceFile, const char* envelopeFile,
                         const char* serverCertFile);

/* Opens envelopeFile from the server and writes its payload to outputFile. */
QORN_API int QORNDecrypt(const char* envelopeFile, const char* outputFile,
                         const char* serverCertFile);

#ifdef __cplusplus
}
#endif

#endif
