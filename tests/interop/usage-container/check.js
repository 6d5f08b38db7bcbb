// Checks the usage upload's container against rncryptor-node, an
// independent implementation of the same layout (under version byte 3, which
// differs from 2 only for pass phrases beyond ASCII).
//
// node check.js DIR, where DIR holds (written by UsageContainerInteropTest):
//   phrase          the pass phrase
//   document        the usage document (UTF-8 JSON)
//   fixed.bin       our container of the document with the salts and IV below
//   salts.json      {"encryptionSalt", "hmacSalt", "iv"} as hex
//   captured.body   the Base64 text the Hub peer captured of a real upload
// Prints one line per check and "N passed, N failed"; exit 1 on a failure.
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const RNCryptor = require('rncryptor-node');

const dir = process.argv[2];
const read = (name) => fs.readFileSync(path.join(dir, name));
const phrase = read('phrase').toString('utf8');
const documentBytes = read('document');
const ours = read('fixed.bin');
const salts = JSON.parse(read('salts.json').toString('utf8'));
const captured = read('captured.body').toString('ascii');

let passed = 0;
let failed = 0;
function check(name, ok) {
  console.log((ok ? 'ok: ' : 'FAILED: ') + name);
  if (ok) passed++; else failed++;
}

// 1. Its encryption with our salts and IV equals our bytes 1 to 34 + n - 1
//    (all but the version byte and the MAC, which covers the version byte).
const theirs = Buffer.from(RNCryptor.EncryptWithArbitrarySalts(
    documentBytes, Buffer.from(phrase, 'utf8'), Buffer.from(salts.encryptionSalt, 'hex'),
    Buffer.from(salts.hmacSalt, 'hex'), Buffer.from(salts.iv, 'hex'), 3), 'base64');
check('same length', theirs.length === ours.length);
check('version bytes 2 and 3', ours[0] === 2 && theirs[0] === 3);
check('options, salts, IV and cipher text equal',
      ours.subarray(1, ours.length - 32).equals(theirs.subarray(1, theirs.length - 32)));

// 2. Our last 32 bytes are HMAC-SHA256 of bytes 0 to 34 + n - 1 keyed with
//    its key of the authentication salt.
const hmacKey = RNCryptor.GenerateKey(Buffer.from(phrase, 'utf8'), Buffer.from(salts.hmacSalt, 'hex'));
const mac = crypto.createHmac('sha256', hmacKey).update(ours.subarray(0, ours.length - 32)).digest();
check('our MAC under its authentication key', mac.equals(ours.subarray(ours.length - 32)));

// 3. The captured upload, version byte set to 3 and the MAC recomputed,
//    decrypts with its Decrypt to the document.
const upload = Buffer.from(captured, 'base64');
check('captured upload starts with 2, 1', upload[0] === 2 && upload[1] === 1);
upload[0] = 3;
const uploadKey = RNCryptor.GenerateKey(Buffer.from(phrase, 'utf8'), upload.subarray(10, 18));
crypto.createHmac('sha256', uploadKey).update(upload.subarray(0, upload.length - 32)).digest()
    .copy(upload, upload.length - 32);
let decrypted;
try {
  decrypted = RNCryptor.Decrypt(upload.toString('base64'), Buffer.from(phrase, 'utf8'));
} catch (error) {
  console.log('Decrypt threw: ' + error);
}
check('captured upload decrypts to the document',
      Buffer.isBuffer(decrypted) && decrypted.equals(documentBytes));

console.log(passed + ' passed, ' + failed + ' failed');
process.exit(failed === 0 ? 0 : 1);
