#pragma once
// Made by make-envelope-seeds with the seeds of envelope_open.
inline constexpr char kEnvelopeServerCert[] =
    "MIIDDzCCAfegAwIBAgIUVHEMQC5lXk5z+UG3gzPsKn1y5Y0wDQYJKoZIhvcNAQELBQAwFjEUMBIG\r\n"
    "A1UEAwwLZnV6eiBzZXJ2ZXIwIBcNMjYxMjEzMDAyMDI4WhgPMjEyNjExMTkwMDIwMjhaMBYxFDAS\r\n"
    "BgNVBAMMC2Z1enogc2VydmVyMIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAhCdFHn8X\r\n"
    "OB322Y5jgsIZPwU20UaphenL1Qpwhymc32Xd3zY8a0rl3y58e8bMdblgXQUjs3s4awEcYc4BXAaH\r\n"
    "gfzFZqNQMkQLbZobqL6hxaKkXJEN7mCbiOQm3zC7rACUlaTW/a3bVMWESzdTsQ1oeTQSUSY2pe3A\r\n"
    "63k3A+JUMWQF3MV+zr4D2+1EXXfZys3KEdPdQUBYklDVwCTZEwQFsANJoUQIEtDi0Yclfhxzx5X2\r\n"
    "R+SQnEpV4y+gHAbCEJctylveFsSsiEpdqbNv3ez7lmGHiL+oVcu5mwieBBdrdrdqsGUEG4uKIDv6\r\n"
    "9SHdlyHJUIh5wT7WapHj2n/4a3UEUQIDAQABo1MwUTAdBgNVHQ4EFgQUK6TJI12QSNCaOJoNvFFG\r\n"
    "wru6sicwHwYDVR0jBBgwFoAUK6TJI12QSNCaOJoNvFFGwru6sicwDwYDVR0TAQH/BAUwAwEB/zAN\r\n"
    "BgkqhkiG9w0BAQsFAAOCAQEAaLG220zv9edSuif9lPF2eyAM0V9hdG0NmQR+1fXFIxTrzyFxzEmG\r\n"
    "KjEO++vL8V60VS1CrP3Q2AAsNkYWb0OE2L8lwsMLnJJuSyjzevkCmznU6SCFcv5j7uh4tLvE61Jv\r\n"
    "31HMs04r3xf56fVR45FUUgWPpJwiMFXnbH2miXwWM8+p09gje9cMgAzMts/Vj5yxnDojSeExqPi+\r\n"
    "+tJzHpvSXcINKvQq1JLaxBjkoqD+Ma0IlHF79U7jgiwSy0gSnhTtApqzwQkJL85GunfFWx08ClyJ\r\n"
    "U6X7YsZdioSoWV7gqpIKS/zwo6ympLbFQAiy9f1cTbyx+4GjzGhwU/hRM7LI9Q==";
