<?xml version="1.0" encoding="UTF-8"?>
<!-- The phone book (tbook) of Snom IP phones. An item holds one name and one number, so a
     contact gets one item per number, with the phone's own word for its kind; the items are
     numbered from 0 and called with the active identity. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:v="urn:ietf:params:xml:ns:vcard-4.0" xmlns:tx="urn:tolvanex:format"
    xmlns:exsl="http://exslt.org/common" exclude-result-prefixes="v tx exsl">
  <tx:about title="Snom phone book">The tbook XML phone book of Snom IP phones: one item per
    number.</tx:about>
  <xsl:include href="_xcard.xsl"/>
  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <!-- The items are made card by card and numbered afterwards, in one list: a selection
         of every card's numbers at once would be merged card by card, each time against
         all the numbers before it. -->
    <xsl:variable name="items">
      <xsl:for-each select="v:vcards/v:vcard">
        <xsl:variable name="name"><xsl:call-template name="display-name"/></xsl:variable>
        <xsl:for-each select=".//v:tel">
          <xsl:variable name="kind"><xsl:call-template name="tel-kind"/></xsl:variable>
          <item>
            <name><xsl:value-of select="$name"/></name>
            <number><xsl:call-template name="tel-number"/></number>
            <number_type>
              <xsl:choose>
                <xsl:when test="$kind = 'work'">business</xsl:when>
                <xsl:when test="$kind = 'home'">home</xsl:when>
                <xsl:when test="$kind = 'mobile'">mobile</xsl:when>
                <xsl:when test="$kind = 'fax'">fax</xsl:when>
                <xsl:otherwise>fixed</xsl:otherwise>
              </xsl:choose>
            </number_type>
          </item>
        </xsl:for-each>
      </xsl:for-each>
    </xsl:variable>
    <tbook complete="true" e="2">
      <xsl:for-each select="exsl:node-set($items)/item">
        <item context="active" type="none" index="{position() - 1}">
          <xsl:copy-of select="*"/>
        </item>
      </xsl:for-each>
    </tbook>
  </xsl:template>
</xsl:stylesheet>
