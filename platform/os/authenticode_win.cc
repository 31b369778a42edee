/*
 * Asks WinVerifyTrust for a verdict on a file and, on success, copies the signer's certificate and
 * subject out of the state that call leaves behind. The order matters: open the file, verify, read
 * the signer, close the state, then close the file. The results are copies, so they outlive both
 * the state and the handle.
 */
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>
#include <vector>

#include "platform/os/authenticode.h"
#include "platform/os/wide.h"

namespace velka::platform {

namespace {

AuthenticodeVerdict verdict_for(LONG status) {
  // The TRUST_E_ codes are negative as signed values and the ERROR_ codes are small positive
  // numbers. Casting to one unsigned type lets both serve as case labels without a narrowing
  // error.
  switch (static_cast<unsigned long>(status)) {
    case static_cast<unsigned long>(TRUST_E_NOSIGNATURE):
    case static_cast<unsigned long>(TRUST_E_SUBJECT_FORM_UNKNOWN):
    case static_cast<unsigned long>(TRUST_E_PROVIDER_UNKNOWN):
      return AuthenticodeVerdict::kNotSigned;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return AuthenticodeVerdict::kUnreadable;
    default:
      return AuthenticodeVerdict::kUntrusted;
  }
}

std::string subject_of(PCCERT_CONTEXT cert) {
  // The reverse flag turns round the order of the name's parts, so a subject stored as country,
  // organization, common name reads with CN first.
  const DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
  CERT_NAME_BLOB* name = &cert->pCertInfo->Subject;
  // With no buffer the call returns the length needed, terminator included: "CN=A" gives 5, and
  // the text is cut to 4 below. A result of 1 is a terminator alone, hence an empty name.
  const DWORD size = CertNameToStrW(X509_ASN_ENCODING, name, type, nullptr, 0);
  if (size <= 1) return {};
  std::wstring text(size, L'\0');
  CertNameToStrW(X509_ASN_ENCODING, name, type, text.data(), size);
  text.resize(size - 1);
  return from_wide(text);
}

// The leaf of the chain that WinVerifyTrust built for the first signer.
void read_signer(HANDLE state, AuthenticodeCheck& check) {
  CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
  if (data == nullptr) return;
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
  if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return;
  PCCERT_CONTEXT cert = signer->pasCertChain[0].pCert;
  if (cert == nullptr) return;
  // The certificate belongs to the verification state, so its bytes have to be copied before that
  // state is closed.
  check.signer_certificate.assign(reinterpret_cast<const char*>(cert->pbCertEncoded),
                                  cert->cbCertEncoded);
  check.signer_subject = subject_of(cert);
}

}  // namespace

bool authenticode_supported() {
  return true;
}

AuthenticodeCheck check_authenticode(const std::filesystem::path& file) {
  AuthenticodeCheck check;
  // Opened here, with writers shut out, so that the bytes judged are the bytes of this file
  // for as long as the check lasts.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    check.verdict = AuthenticodeVerdict::kUnreadable;
    check.status = static_cast<long>(HRESULT_FROM_WIN32(GetLastError()));
    return check;
  }
  const std::wstring path = file.wstring();

  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = path.c_str();
  file_info.hFile = handle;

  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  // Verifying this way keeps the state open in hWVTStateData, which read_signer needs and which
  // has to be closed afterwards.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window says that no user is there to be asked.
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  check.status = status;
  if (status == ERROR_SUCCESS) {
    read_signer(data.hWVTStateData, check);
    // A success without a signer to show is not one this caller can hold to anything.
    check.verdict = check.signer_certificate.empty() ? AuthenticodeVerdict::kUntrusted
                                                     : AuthenticodeVerdict::kTrusted;
  } else {
    check.verdict = verdict_for(status);
  }
  // Closes the state after a failed verification too, with the same action and data; the file
  // handle goes last because file_info still refers to it.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  CloseHandle(handle);
  return check;
}

}  // namespace velka::platform
