/* The built-in document image, as read-only data. */
        .section .rodata
        .balign 16
        .globl  BuiltinIssueImage
        .globl  BuiltinIssueImageEnd
BuiltinIssueImage:
        .incbin ISSUE_IMAGE_PATH
BuiltinIssueImageEnd:
        .section .note.GNU-stack,"",@progbits
