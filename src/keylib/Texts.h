#pragma once

// Every text the library reports, in one place. They are part of the contract with the
// programs that load the library: keep them byte for byte.
namespace qorn::text {

// Key session and PIN entry.
inline constexpr char kCannotConnect[] =
    "无法连接数字证书，请确认是否将您的数字证书插入电脑USB接口中";
inline constexpr char kPinCancelled[] = "你按了密码输入窗的取消键,密码验证失败!";
inline constexpr char kPinDialogTitle[] = "核对数字证书口令";
inline constexpr char kPinDialogHint[] = "数字证书口令有效长度为2到6个字符";
inline constexpr char kPinDialogPrompt[] = "请输入数字证书口令:";
inline constexpr char kPinDialogOk[] = "确认";
inline constexpr char kPinDialogCancel[] = "取消";
inline constexpr char kErrorBoxTitle[] = "数字证书";
// Our own: the pinentry program could not be run or broke off.
inline constexpr char kPinentryFailed[] = "无法运行数字证书口令输入程序: ";

// PIN failure texts.
inline constexpr char kPinLocked[] = "您的数字证书已经被锁定,请联系岚江省CA客户中心。";
inline constexpr char kPinWrongTriesLeft[] =
    "您输入的数字证书口令错误,请重新输入，您还可以尝试%d次。";
inline constexpr char kPinWrongUnknown[] = "您输入的数字证书口令错误,未知错误。";

// Card operations.
inline constexpr char kReadCertFailed[] = "读证书信息错误!";
inline constexpr char kPrivateDecryptFailed[] = "用私钥解密错误!";
inline constexpr char kCannotWriteCertFile[] = "无法生成数字证书文件";
// Our own: a card driver library could not be loaded (there is no load-time failure here).
inline constexpr char kDriverLoadFailed[] = "无法加载数字证书驱动程序库: ";
// Our own: a card driver answered what cannot be right (a length beyond the buffer it was
// given, or none at all); what it answered follows.
inline constexpr char kDriverAnsweredWrongly[] = "数字证书驱动程序的应答有误: ";

// Envelope.
inline constexpr char kCannotOpenServerCert[] = "无法打开服务器证书文件";
inline constexpr char kCannotReadServerCert[] = "无法读服务器证书文件";
inline constexpr char kCannotOpenDataFile[] = "无法打开数据文件";
inline constexpr char kSourceEmpty[] = "源文件大小为0，签名失败!";
inline constexpr char kAllocSign[] = "对数据进行内存分配时错误，签名失败!";
inline constexpr char kCannotReadDataFile[] = "无法读数据文件";
inline constexpr char kServerCertParse[] = "服务器加密证书解析错误!";
inline constexpr char kRsaEncryptFailed[] = "加密证书的RSA加密错误!";
inline constexpr char kSignFailed[] = "对数据文件进行数字签名时错误";
inline constexpr char kCannotWriteDataFile[] = "无法生成数据文件";
inline constexpr char kCannotWriteDataFileField2[] = "无法生成数据文件-4";
inline constexpr char kBadFormat[] = "数据文件格式错误";
inline constexpr char kAllocReadField[] = "读数据文件内存分配错误!";
inline constexpr char kAllocDecrypt[] = "对数据进行内存分配时错误，解密失败!";
inline constexpr char kDecryptFailed[] = "解密失败";
inline constexpr char kNotCertificate[] = "不是有效的证书格式,签名验证失败!";
inline constexpr char kNoPublicKey[] = "证书格式错误,签名验证失败!";
inline constexpr char kNotRsaKey[] = "根证书格式错误,签名验证失败!";
inline constexpr char kVerifyFailed[] = "签名验证失败!";
inline constexpr char kCannotWriteOutput[] = "无法生成解密数据文件";
// Our own: no random session key could be made.
inline constexpr char kNoSessionKey[] = "无法生成会话密钥";
// Our own: the [Envelope] IV setting is present but not 16 hex digits.
inline constexpr char kBadEnvelopeIv[] = "qornszxfapi.ini 中 [Envelope] IV 的设置无效";

}  // namespace qorn::text
